// The treemap of the tags' bytes, by the folders extract makes or by class.
const treemap = (function () {
  const box = $('treemap');
  const folderCount = data.Folders.length + 1;
  const parentOf = new Uint32Array(folderCount);
  const bytesIn = new Float64Array(folderCount);  // each folder with all below it
  const childFolders = Array.from({length: folderCount}, () => []);
  const filesIn = Array.from({length: folderCount}, () => []);
  for (let f = 1; f < folderCount; f++) {
    parentOf[f] = data.Folders[f - 1][0];
    childFolders[parentOf[f]].push(f);
  }
  let total = 0;
  const classBytes = new Float64Array(data.Classes.length);
  const classTags = new Uint32Array(data.Classes.length);
  for (let i = 0; i < tagCount; i++) {
    const size = T.Size[i];
    if (size <= 0) continue;
    total += size;
    bytesIn[T.Folder[i]] += size;
    filesIn[T.Folder[i]].push(i);
    classBytes[T.Class[i]] += size;
    classTags[T.Class[i]]++;
  }
  // Parents have lower numbers than their folders: one pass from the deepest adds them up.
  for (let f = folderCount - 1; f > 0; f--) bytesIn[parentOf[f]] += bytesIn[f];
  let mode = 'folder';
  let current = 0;
  const most = 240;  // cells drawn at one level; the rest are one cell

  // Squarified treemap of `items` ({bytes}) in the rectangle; sets x, y, w, h on each.
  function squarify(items, x, y, w, h) {
    const sum = items.reduce((s, item) => s + item.bytes, 0);
    if (sum <= 0) return;
    const scale = (w * h) / sum;
    let k = 0;
    while (k < items.length) {
      const short = Math.min(w, h);
      let row = [];
      let rowArea = 0;
      let worst = Infinity;
      while (k < items.length) {
        const area = items[k].bytes * scale;
        const next = rowArea + area;
        const side = next / short;
        let nextWorst = 0;
        for (const item of row.concat([items[k]])) {
          const length = (item.bytes * scale) / side;
          nextWorst = Math.max(nextWorst, Math.max(side / length, length / side));
        }
        if (nextWorst > worst) break;
        row.push(items[k]);
        rowArea = next;
        worst = nextWorst;
        k++;
      }
      const side = rowArea / short;
      let along = 0;
      for (const item of row) {
        const length = (item.bytes * scale) / side;
        if (w >= h) Object.assign(item, {x, y: y + along, w: side, h: length});
        else Object.assign(item, {x: x + along, y, w: length, h: side});
        along += length;
      }
      if (w >= h) { x += side; w -= side; } else { y += side; h -= side; }
    }
  }
  function itemsOfFolder(folder) {
    const items = [];
    for (const f of childFolders[folder]) {
      if (bytesIn[f] > 0) items.push({kind: 'folder', folder: f, name: data.Folders[f - 1][1] + '/', bytes: bytesIn[f]});
    }
    for (const tag of filesIn[folder]) {
      items.push({kind: 'tag', tag, name: null, bytes: T.Size[tag], colour: T.Class[tag]});
    }
    return items;
  }
  function itemsOfClasses() {
    return data.Classes.map((code, c) => ({kind: 'class', cls: c, name: code, bytes: classBytes[c],
      colour: c, count: classTags[c]})).filter((item) => item.bytes > 0);
  }
  function draw() {
    let items = mode === 'folder' ? itemsOfFolder(current) : itemsOfClasses();
    items.sort((a, b) => b.bytes - a.bytes);
    if (items.length > most) {
      const rest = items.slice(most - 1);
      items = items.slice(0, most - 1);
      items.push({kind: 'rest', name: rest.length + ' more', bytes: rest.reduce((s, i) => s + i.bytes, 0)});
    }
    for (const item of items) if (item.name === null) item.name = fileNameOf(item.tag);
    const w = box.clientWidth;
    const h = box.clientHeight;
    squarify(items, 0, 0, w, h);
    const fragment = document.createDocumentFragment();
    for (const item of items) {
      if (item.w === undefined) continue;
      const cell = element('div', 'cell ' + item.kind);
      cell.style.left = item.x + 'px';
      cell.style.top = item.y + 'px';
      cell.style.width = Math.max(0, item.w) + 'px';
      cell.style.height = Math.max(0, item.h) + 'px';
      if (item.kind === 'folder') {
        cell.style.background = 'hsl(' + ((item.folder * 67.3) % 360).toFixed(1) + ' 28% 42%)';
      }
      else if (item.colour !== undefined) cell.style.background = 'hsl(' + ((item.colour * 137.508) % 360).toFixed(1) + ' 55% 45%)';
      cell.dataset.bytes = String(item.bytes);
      if (item.kind === 'tag') cell.dataset.number = String(item.tag);
      if (item.kind === 'folder') cell.dataset.folder = String(item.folder);
      if (item.kind === 'class') cell.dataset.class = item.name;
      const detail = quoted(item.name) + '  ' + humanBytes(item.bytes) +
          (item.count ? ', ' + grouped(item.count) + ' tags' : '');
      cell.title = detail;
      if (item.w > 30 && item.h > 16) {
        cell.appendChild(element('span', 'cell-name', visible(item.name)));
        if (item.h > 30) cell.appendChild(element('span', 'cell-size', humanBytes(item.bytes)));
      }
      fragment.appendChild(cell);
    }
    if (items.length === 0) {
      fragment.appendChild(element('p', 'treemap-empty muted', 'No tag here has data.'));
    }
    box.replaceChildren(fragment);
    drawPath();
    const shownBytes = mode === 'folder' ? bytesIn[current] : total;
    const totalText = $('treemap-total');
    totalText.dataset.bytes = String(shownBytes);
    totalText.textContent = humanBytes(shownBytes) + ' (' + grouped(shownBytes) + ' bytes)' +
        (mode === 'folder' && current !== 0 ? ' here, of ' + humanBytes(total) : ' in all');
  }
  function drawPath() {
    const path = $('treemap-path');
    path.replaceChildren();
    if (mode !== 'folder') return;
    const chain = [];
    for (let f = current; f !== 0; f = parentOf[f]) chain.unshift(f);
    const step = (label, folder) => {
      const button = element('button', '', label);
      button.type = 'button';
      button.addEventListener('click', () => { current = folder; draw(); });
      path.appendChild(button);
    };
    step('(output folder)', 0);
    for (const f of chain) {
      path.appendChild(element('span', 'sep', '/'));
      step(visible(data.Folders[f - 1][1]), f);
    }
  }
  box.addEventListener('click', (event) => {
    const cell = event.target.closest('.cell');
    if (!cell) return;
    if (cell.dataset.folder) {
      current = Number(cell.dataset.folder);
      draw();
    } else if (cell.dataset.number) {
      select(Number(cell.dataset.number), {from: 'table'});
    } else if (cell.dataset.class !== undefined) {
      filterInputs.class.value = cell.dataset.class.replace(/ +$/, '');
      applyFilter();
    }
  });
  for (const radio of document.querySelectorAll('input[name="treemap-by"]')) {
    radio.addEventListener('change', () => { mode = radio.value; draw(); });
  }
  window.addEventListener('resize', () => draw());
  return {draw, total: () => total};
})();
