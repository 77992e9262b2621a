// The treemap of the tags' bytes, by the folders extract makes or by class. A tag whose data
// runs past the file's end (or starts before it) has a size no one can trust: a bogus 2 GiB
// would fill the map even cut at the file's end, over the tags after it. Such a tag is told
// apart, not drawn; the others count their sizes.
// Made when first drawn: on a big map that is after the page is ready, as it lies below.
function makeTreemap() {
  const box = $('treemap');
  const folderCount = data.Folders.length + 1;
  const parentOf = new Uint32Array(folderCount);
  const bytesIn = new Float64Array(folderCount);  // each folder with all below it
  // Each folder's folders and tags as runs of one list each, in number order (counted, then
  // placed): a million tags and their folders make no million little arrays.
  const childStart = new Uint32Array(folderCount + 1);
  for (let f = 1; f < folderCount; f++) {
    parentOf[f] = data.Folders[f - 1][0];
    childStart[parentOf[f] + 1]++;
  }
  for (let f = 0; f < folderCount; f++) childStart[f + 1] += childStart[f];
  const childList = new Uint32Array(Math.max(0, folderCount - 1));
  {
    const next = childStart.slice(0, folderCount);
    for (let f = 1; f < folderCount; f++) childList[next[parentOf[f]]++] = f;
  }
  const childFolders = (folder) => childList.subarray(childStart[folder], childStart[folder + 1]);
  const fileLength = data.FileLength;
  function bytesOf(tag) {
    const size = T.Size[tag];
    if (size <= 0) return 0;
    const start = T.FileOffset[tag];
    return start >= 0 && start + size <= fileLength ? size : 0;
  }
  let total = 0;
  let outside = 0;  // declared bytes of the tags whose data runs outside the file
  let outsideTags = 0;
  const classBytes = new Float64Array(data.Classes.length);
  const classTags = new Uint32Array(data.Classes.length);
  const folderOf = T.Folder;
  const fileStart = new Uint32Array(folderCount + 1);
  for (let i = 0; i < tagCount; i++) {
    const size = T.Size[i];
    if (size <= 0) continue;
    const bytes = bytesOf(i);
    if (bytes < size) {
      outside += size - bytes;
      outsideTags++;
    }
    if (bytes <= 0) continue;
    total += bytes;
    bytesIn[folderOf[i]] += bytes;
    fileStart[folderOf[i] + 1]++;
    classBytes[T.Class[i]] += bytes;
    classTags[T.Class[i]]++;
  }
  for (let f = 0; f < folderCount; f++) fileStart[f + 1] += fileStart[f];
  const fileList = new Uint32Array(fileStart[folderCount]);
  {
    const next = fileStart.slice(0, folderCount);
    for (let i = 0; i < tagCount; i++) if (bytesOf(i) > 0) fileList[next[folderOf[i]]++] = i;
  }
  const filesIn = (folder) => fileList.subarray(fileStart[folder], fileStart[folder + 1]);
  // Parents have lower numbers than their folders: one pass from the deepest adds them up.
  for (let f = folderCount - 1; f > 0; f--) bytesIn[parentOf[f]] += bytesIn[f];
  let mode = 'folder';
  let current = 0;
  let skip = 0;  // items of this level passed over, when the "more" cell was entered
  const most = 240;  // cells drawn at one level; the rest are one cell
  const inner = 40;  // cells drawn inside a folder's cell

  // A folder with one folder in it and no tags of its own is entered through: a chain of
  // them is one step.
  function through(folder) {
    while (filesIn(folder).length === 0 && childFolders(folder).filter((f) => bytesIn[f] > 0).length === 1) {
      folder = childFolders(folder).find((f) => bytesIn[f] > 0);
    }
    return folder;
  }
  // The folder's name as a cell shows it: the chain it stands for joined.
  function chainName(folder) {
    const end = through(folder);
    const parts = [];
    for (let f = end; ; f = parentOf[f]) {
      parts.unshift(data.Folders[f - 1][1]);
      if (f === folder) break;
    }
    return parts.join('/') + '/';
  }

  // Squarified treemap of `items` ({bytes}) in the rectangle; sets x, y, w, h on each.
  function squarify(items, x, y, w, h) {
    const sum = items.reduce((s, item) => s + item.bytes, 0);
    if (sum <= 0 || w <= 0 || h <= 0) return;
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
    for (const f of childFolders(folder)) {
      if (bytesIn[f] > 0) items.push({kind: 'folder', folder: f, name: null, bytes: bytesIn[f]});
    }
    for (const tag of filesIn(folder)) {
      items.push({kind: 'tag', tag, name: null, bytes: bytesOf(tag), colour: T.Class[tag]});
    }
    return items;
  }
  function itemsOfClasses() {
    return data.Classes.map((code, c) => ({kind: 'class', cls: c, name: code, bytes: classBytes[c],
      colour: c, count: classTags[c]})).filter((item) => item.bytes > 0);
  }
  // The largest `count` of the items, by bytes, from `from` on; the rest in one cell.
  function level(items, from, count) {
    items.sort((a, b) => b.bytes - a.bytes || (a.tag ?? a.folder ?? 0) - (b.tag ?? b.folder ?? 0));
    items = items.slice(from);
    if (items.length > count) {
      const rest = items.slice(count - 1);
      items = items.slice(0, count - 1);
      items.push({kind: 'rest', name: grouped(rest.length) + ' more', bytes: rest.reduce((s, i) => s + i.bytes, 0),
        count: rest.length, from: from + count - 1});
    }
    for (const item of items) {
      if (item.name === null) item.name = item.kind === 'tag' ? fileNameOf(item.tag) : chainName(item.folder);
    }
    return items;
  }
  function percent(bytes, of) {
    const p = (100 * bytes) / of;
    return (p >= 10 ? p.toFixed(0) : p >= 0.1 ? p.toFixed(1) : '<0.1') + '%';
  }
  function colourOf(item) {
    if (item.kind === 'folder') return 'hsl(' + ((item.folder * 67.3) % 360).toFixed(1) + ' 28% 42%)';
    if (item.colour !== undefined) return 'hsl(' + ((item.colour * 137.508) % 360).toFixed(1) + ' 55% 45%)';
    return '';
  }
  function cellOf(item, className, of) {
    const cell = element('div', className + ' ' + item.kind);
    cell.style.left = item.x + 'px';
    cell.style.top = item.y + 'px';
    cell.style.width = Math.max(0, item.w) + 'px';
    cell.style.height = Math.max(0, item.h) + 'px';
    const colour = colourOf(item);
    if (colour) cell.style.background = colour;
    cell.dataset.bytes = String(item.bytes);
    if (item.kind === 'tag') cell.dataset.number = String(item.tag);
    if (item.kind === 'folder') cell.dataset.folder = String(item.folder);
    if (item.kind === 'class') cell.dataset.class = item.name;
    if (item.kind === 'rest') cell.dataset.from = String(item.from);
    cell.title = quoted(item.name) + '  ' + humanBytes(item.bytes) + ', ' + percent(item.bytes, of) +
        (item.count ? ', ' + grouped(item.count) + (item.kind === 'rest' ? ' items: click to see them' : ' tags') : '');
    return cell;
  }
  function label(cell, item, of, room) {
    if (item.w > 30 && item.h > 16) {
      cell.appendChild(element('span', 'cell-name', visible(item.name)));
      if (item.h > 30 && room) {
        cell.appendChild(element('span', 'cell-size', humanBytes(item.bytes) + ' · ' + percent(item.bytes, of)));
      }
    }
  }
  function draw() {
    const of = mode === 'folder' ? bytesIn[current] : total;
    const items = level(mode === 'folder' ? itemsOfFolder(current) : itemsOfClasses(), skip, most);
    const w = box.clientWidth;
    const h = box.clientHeight;
    squarify(items, 0, 0, w, h);
    const fragment = document.createDocumentFragment();
    for (const item of items) {
      if (item.w === undefined) continue;
      const cell = cellOf(item, 'cell', of);
      cell.tabIndex = 0;
      cell.setAttribute('role', 'button');
      label(cell, item, of, true);
      // A folder's cell shows what is in it, a level down, below its name.
      if (item.kind === 'folder' && item.w > 80 && item.h > 70) {
        const inside = level(itemsOfFolder(through(item.folder)), 0, inner);
        squarify(inside, 3, 34, item.w - 10, item.h - 40);
        for (const child of inside) {
          if (child.w === undefined || child.w < 2 || child.h < 2) continue;
          const sub = cellOf(child, 'subcell', of);
          label(sub, child, of, false);
          cell.appendChild(sub);
        }
      }
      fragment.appendChild(cell);
    }
    if (items.length === 0) {
      fragment.appendChild(element('p', 'treemap-empty muted', 'No tag here has data within the file.'));
    }
    box.replaceChildren(fragment);
    drawPath();
    const shownBytes = items.reduce((sum, item) => sum + item.bytes, 0);
    const totalText = $('treemap-total');
    totalText.dataset.bytes = String(shownBytes);
    totalText.dataset.outside = String(outside);
    totalText.textContent = humanBytes(shownBytes) + (shownBytes >= 1024 ? ' (' + grouped(shownBytes) + ' bytes)' : '') +
        (mode === 'folder' && (current !== 0 || skip > 0) ? ' here, of ' + humanBytes(total) : ' in all') +
        (outside > 0 ? '; not counted: ' + humanBytes(outside) + ' that ' + grouped(outsideTags) +
          (outsideTags === 1 ? ' tag declares' : ' tags declare') + ' outside the file' : '');
  }
  function enter(folder, from = 0) {
    current = through(folder);
    skip = from;
    draw();
  }
  function drawPath() {
    const path = $('treemap-path');
    path.replaceChildren();
    if (mode !== 'folder') {
      if (skip > 0) path.appendChild(crumb('(all classes)', () => { skip = 0; draw(); }));
      return;
    }
    const chain = [];
    for (let f = current; f !== 0; f = parentOf[f]) chain.unshift(f);
    path.appendChild(crumb('(output folder)', () => enter(0)));
    for (const f of chain) {
      path.appendChild(element('span', 'sep', '/'));
      path.appendChild(crumb(visible(data.Folders[f - 1][1]), () => enter(f)));
    }
    if (skip > 0) {
      path.appendChild(element('span', 'sep', '·'));
      path.appendChild(element('span', 'muted', 'from the ' + grouped(skip + 1) + 'th largest'));
    }
  }
  function crumb(text, action) {
    const button = element('button', '', text);
    button.type = 'button';
    button.addEventListener('click', () => {
      const focused = document.activeElement === button;
      action();
      // The path drawn anew: the focus goes to its last step, the folder now shown.
      if (focused && !button.isConnected) $('treemap-path').querySelector('button:last-of-type')?.focus();
    });
    return button;
  }
  // What a click changed is brought into sight and marked for a moment.
  function mark(node, bringIntoSight = true) {
    if (bringIntoSight) node.scrollIntoView({block: 'nearest'});
    node.classList.remove('changed');
    void node.offsetWidth;  // restarts the mark's animation
    node.classList.add('changed');
  }
  function activate(cell) {
    if (cell.dataset.folder) {
      enter(Number(cell.dataset.folder));
    } else if (cell.dataset.from) {
      if (mode === 'folder') enter(current, Number(cell.dataset.from));
      else { skip = Number(cell.dataset.from); draw(); }
    } else if (cell.dataset.number) {
      select(Number(cell.dataset.number), {from: 'treemap'});
      layout.show(Number(cell.dataset.number), false);
      if (indexInShown(Number(cell.dataset.number)) >= 0) table.flash(Number(cell.dataset.number));
      else mark($('tags'));
      mark($('selected-tag'), false);
    } else if (cell.dataset.class !== undefined) {
      filterInputs.class.value = cell.dataset.class.replace(/ +$/, '');
      applyFilter();
      mark($('tags'));
      mark(filterInputs.class, false);
    }
  }
  box.addEventListener('click', (event) => {
    // A tag inside a folder's cell is that tag; a folder inside one enters it.
    const cell = event.target.closest('.subcell.tag, .subcell.folder, .cell');
    if (cell) activate(cell);
  });
  box.addEventListener('keydown', (event) => {
    if ((event.key === 'Enter' || event.key === ' ') && event.target.classList.contains('cell')) {
      event.preventDefault();
      event.stopPropagation();  // not also the page's Enter, which shows the selected tag
      activate(event.target);
      // A level drawn anew keeps the focus in the map, on its first cell.
      if (!event.target.isConnected) box.querySelector('.cell')?.focus({preventScroll: true});
    }
  });
  for (const radio of document.querySelectorAll('input[name="treemap-by"]')) {
    radio.addEventListener('change', () => { mode = radio.value; skip = 0; draw(); });
  }
  window.addEventListener('resize', () => draw());
  return {draw, total: () => total};
}
const treemap = (function () {
  let made = null;
  const get = () => (made = made ?? makeTreemap());
  return {draw: () => get().draw(), total: () => get().total()};
})();
