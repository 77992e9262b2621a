// The tag table: sorting, the filter's rows, and only the rows in sight in the document.
const columns = [
  {key: 'number', title: '#', width: 7, numeric: true},
  {key: 'class', title: 'Class', width: 6},
  {key: 'id', title: 'Identifier', width: 10, numeric: true},
  {key: 'offset', title: 'Offset', width: 10, numeric: true},
  {key: 'size', title: 'Size', width: 9, numeric: true},
  {key: 'fileOffset', title: 'File offset', width: 10, numeric: true},
  {key: 'name', title: 'Name', width: 0},
  {key: 'actions', title: 'Copy', width: 9, unsortable: true},
];
let order = null;     // every tag, in the order sorted by
let shown = null;     // the tags the filter takes, in that order
let sortKey = 'number';
let sortDescending = false;
let selected = -1;

function identity() {
  const all = new Uint32Array(tagCount);
  for (let i = 0; i < tagCount; i++) all[i] = i;
  return all;
}
// Tags in order of a 32-bit key, ties in table order: key and number packed into one double
// and sorted natively, which takes a fraction of the time a comparator would on 1M tags.
function sortByKey(keyOf, descending) {
  const packed = new Float64Array(tagCount);
  const scale = 2 ** 21;
  if (tagCount > scale) {
    const all = identity();
    all.sort((a, b) => (descending ? keyOf(b) - keyOf(a) : keyOf(a) - keyOf(b)) || a - b);
    return all;
  }
  for (let i = 0; i < tagCount; i++) {
    const key = keyOf(i) + 2147483648;  // 0 to 2^32 - 1
    packed[i] = (descending ? 4294967295 - key : key) * scale + i;
  }
  packed.sort();
  const result = new Uint32Array(tagCount);
  for (let i = 0; i < tagCount; i++) result[i] = packed[i] % scale;
  return result;
}
function sortedOrder() {
  const d = sortDescending;
  switch (sortKey) {
    case 'class': {
      const ranks = data.Classes.map((c, i) => i).sort(
          (a, b) => (data.Classes[a] < data.Classes[b] ? -1 : data.Classes[a] > data.Classes[b]));
      const rankOf = new Int32Array(ranks.length);
      ranks.forEach((c, r) => { rankOf[c] = r; });
      return sortByKey((i) => rankOf[T.Class[i]], d);
    }
    // Identifiers and offsets are shown as unsigned hex, and sort so.
    case 'id': return sortByKey((i) => (T.Identifier[i] >>> 0) - 2147483648, d);
    case 'offset': return sortByKey((i) => (T.Offset[i] >>> 0) - 2147483648, d);
    case 'size': return sortByKey((i) => T.Size[i], d);
    case 'fileOffset': return sortByKey((i) => T.FileOffset[i], d);
    case 'name': {
      const all = identity();
      const n = allNames();
      all.sort((a, b) => (n[a] < n[b] ? -1 : n[a] > n[b] ? 1 : a - b));
      if (d) all.reverse();
      return all;
    }
    default: {
      const all = identity();
      if (d) all.reverse();
      return all;
    }
  }
}

const filterInputs = {
  class: document.querySelector('[data-filter="class"]'),
  name: document.querySelector('[data-filter="name"]'),
  id: document.querySelector('[data-filter="id"]'),
};

// The first range of a wildcard written the wrong way round ("z-a"), which holds no character
// and which the tool refuses, its sets read as globMatcher() reads them; null when none is.
function reversedRange(pattern) {
  const chars = Array.from(pattern, (c) => c.codePointAt(0));
  const close = 0x5D;
  const lastClose = chars.lastIndexOf(close);
  for (let p = 0; p < chars.length;) {
    if (chars[p] !== 0x5B) {
      p++;
      continue;
    }
    let i = p + 1;
    if (i < chars.length && (chars[i] === 0x21 || chars[i] === 0x5E)) i++;
    if (lastClose <= i) {
      p++;
      continue;
    }
    let first = true;
    while (i < chars.length && (chars[i] !== close || first)) {
      first = false;
      const low = chars[i++];
      if (i + 1 < chars.length && chars[i] === 0x2D && chars[i + 1] !== close) {
        const high = chars[i + 1];
        if (high < low) return String.fromCodePoint(low) + '-' + String.fromCodePoint(high);
        i += 2;
      }
    }
    p = i < chars.length ? i + 1 : p + 1;
  }
  return null;
}

function applyFilter() {
  const classText = filterInputs.class.value;
  const nameText = filterInputs.name.value;
  const idText = filterInputs.id.value.trim();
  let problem = '';
  let wanted = null;  // class index -> taken
  if (classText.trim() !== '') {
    const codes = new Set(parseClasses(classText));
    wanted = new Uint8Array(data.Classes.length);
    data.Classes.forEach((code, i) => { wanted[i] = codes.has(code) ? 1 : 0; });
  }
  let identifier = null;
  let noTag = false;
  filterInputs.id.removeAttribute('aria-invalid');
  if (idText !== '') {
    identifier = parseIdentifier(idText);
    if (identifier === null) {
      noTag = true;
      problem = 'Identifier: not a 32-bit decimal or 0x hex number';
      filterInputs.id.setAttribute('aria-invalid', 'true');
    }
  }
  filterInputs.name.removeAttribute('aria-invalid');
  const reversed = nameText === '' ? null : reversedRange(nameText);
  if (reversed !== null) {
    noTag = true;
    problem = 'Name: the wildcard has the reversed range ' + visible(reversed) + ', which holds no character';
    filterInputs.name.setAttribute('aria-invalid', 'true');
  }
  const pattern = nameText === '' || noTag ? null : globMatcher(nameText);
  const n = pattern ? allNames() : null;
  const taken = new Uint32Array(noTag ? 0 : tagCount);
  let count = 0;
  if (!noTag) {
    const cls = T.Class, ids = T.Identifier;
    for (let k = 0; k < tagCount; k++) {
      const i = order[k];
      if (wanted && !wanted[cls[i]]) continue;
      if (identifier !== null && ids[i] !== identifier) continue;
      if (pattern && !pattern.test(n[i])) continue;
      taken[count++] = i;
    }
  }
  shown = taken.subarray(0, count);
  $('filter-error').textContent = problem;
  document.querySelector('[data-count]').textContent = String(count);
  table.rowsChanged();
}


const table = (function () {
  const rowHeight = 24;
  const maxHeight = 15000000;  // browsers cap an element's height; past it rows are scaled
  const scroll = $('table-scroll');
  const sizer = $('table-sizer');
  const body = $('tag-body');
  const rowsTable = $('tag-table');
  let first = 0;
  let pending = false;

  for (const tableElement of [document.querySelector('.tag-head'), rowsTable]) {
    const group = tableElement.querySelector('colgroup');
    for (const column of columns) {
      const col = document.createElement('col');
      if (column.width) col.style.width = column.width + 'em';
      group.appendChild(col);
    }
  }
  const headRow = $('head-row');
  for (const column of columns) {
    const th = document.createElement('th');
    if (column.unsortable) {
      th.textContent = column.title;
      th.className = 'muted';
    } else {
      const button = element('button', '', column.title);
      button.type = 'button';
      button.dataset.sort = column.key;
      button.title = 'Sort by ' + column.title.toLowerCase();
      button.addEventListener('click', () => sortBy(column.key));
      th.appendChild(button);
    }
    headRow.appendChild(th);
  }

  function totalHeight() {
    return Math.min(shown.length * rowHeight, maxHeight);
  }
  function visibleRows() {
    return Math.ceil(scroll.clientHeight / rowHeight) + 1;
  }
  // Rows above the view, fractional, for a scroll position: the whole scroll range maps onto
  // the rows, so that past maxHeight rows are scaled and at the bottom the last row ends at
  // the view's bottom edge.
  function rowsAbove(top) {
    const room = totalHeight() - scroll.clientHeight;
    const most = Math.max(0, shown.length - scroll.clientHeight / rowHeight);
    if (room <= 0) return 0;
    return Math.min(most, (Math.max(0, top) / room) * most);
  }
  // The scroll position that puts row `row` at the top of the view.
  function topOfRow(row) {
    const room = totalHeight() - scroll.clientHeight;
    const most = Math.max(0, shown.length - scroll.clientHeight / rowHeight);
    if (room <= 0 || most <= 0) return 0;
    return (Math.max(0, Math.min(most, row)) / most) * room;
  }
  function cell(row, text, className) {
    const td = document.createElement('td');
    if (className) td.className = className;
    td.textContent = text;
    row.appendChild(td);
    return td;
  }
  function copyButton(label, title, action) {
    const button = element('button', '', label);
    button.type = 'button';
    button.title = title;
    button.tabIndex = -1;
    button.addEventListener('click', (event) => {
      event.stopPropagation();
      action();
    });
    return button;
  }
  function render() {
    pending = false;
    const top = scroll.scrollTop;
    const above = rowsAbove(top);
    first = Math.min(Math.floor(above), Math.max(0, shown.length - 1));
    // The rows are drawn where the view's top cuts into the first, never a row lower.
    const shift = top - (above - first) * rowHeight;
    const last = Math.min(shown.length, first + visibleRows() + 1);
    const rows = document.createDocumentFragment();
    for (let k = first; k < last; k++) {
      const tag = shown[k];
      const row = document.createElement('tr');
      row.dataset.number = String(tag);
      row.setAttribute('aria-selected', tag === selected ? 'true' : 'false');
      cell(row, String(tag), 'num');
      cell(row, visible(classOf(tag)), 'mono');
      cell(row, hex32(T.Identifier[tag]), 'hex');
      cell(row, hex32(T.Offset[tag]), 'hex');
      cell(row, String(T.Size[tag]), 'num');
      cell(row, signedHex(fileOffsetOf(tag)), 'hex');
      const name = nameOf(tag);
      const nameCell = cell(row, name === '' ? '(no name)' : visible(name), name === '' ? 'muted' : '');
      nameCell.title = quoted(name);
      const actions = cell(row, '', 'actions');
      actions.appendChild(copyButton('path', 'Copy where extract writes it',
          () => copy(extractPathOf(tag), 'the extraction path')));
      actions.appendChild(copyButton('cmd', 'Copy the extract command for this tag',
          () => copy(extractCommandOf(tag), 'the extract command')));
      rows.appendChild(row);
    }
    if (shown.length === 0) {
      const row = element('tr', 'empty-row');
      const td = cell(row, 'No tag matches the filter.');
      td.colSpan = columns.length;
      rows.appendChild(row);
    }
    body.replaceChildren(rows);
    rowsTable.style.transform = 'translateY(' + shift + 'px)';
  }
  function schedule() {
    if (!pending) {
      pending = true;
      requestAnimationFrame(render);
    }
  }
  scroll.addEventListener('scroll', schedule, {passive: true});
  window.addEventListener('resize', schedule);
  body.addEventListener('click', (event) => {
    const row = event.target.closest('tr[data-number]');
    if (row) select(Number(row.dataset.number), {from: 'table'});
  });
  body.addEventListener('dblclick', (event) => {
    const row = event.target.closest('tr[data-number]');
    if (row) layout.show(Number(row.dataset.number), true);
  });
  return {
    rowsChanged() {
      // The rows drawn for the old filter would keep the old scroll range: they go first, so
      // that the scroll position is taken back within the new rows.
      rowsTable.style.transform = 'none';
      body.replaceChildren();
      sizer.style.height = totalHeight() + 'px';
      // A short table takes only the room its rows need.
      scroll.style.height = Math.min(440, Math.max(3, shown.length) * rowHeight + 2) + 'px';
      const at = selected >= 0 ? indexInShown(selected) : -1;
      if (at >= 0) {
        this.reveal(at);
      } else {
        scroll.scrollTop = 0;
        render();
      }
    },
    // Scrolls so that row `at` of those shown is wholly in sight: where it is when it is, else
    // a third of the way down.
    reveal(at) {
      const inView = scroll.clientHeight / rowHeight;
      const above = rowsAbove(scroll.scrollTop);
      if (at < above || at + 1 > above + inView) {
        const far = at < above - inView || at + 1 > above + 2 * inView;
        const wanted = far ? at - Math.floor(inView / 3) : at < above ? at : at + 1 - inView;
        scroll.scrollTop = topOfRow(wanted);
      }
      render();
    },
    render,
    firstShown: () => first,
    pageRows: () => Math.max(1, visibleRows() - 2),
  };
})();

function indexInShown(tag) {
  for (let k = 0; k < shown.length; k++) if (shown[k] === tag) return k;
  return -1;
}
// Sorts by a column; the column sorted by already turns its order round.
function sortBy(key) {
  setSort(key, sortKey === key ? !sortDescending : false);
}
function setSort(key, descending) {
  sortKey = key;
  sortDescending = descending;
  for (const button of document.querySelectorAll('[data-sort]')) {
    const on = button.dataset.sort === sortKey;
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
    const column = columns.find((c) => c.key === button.dataset.sort);
    button.textContent = column.title + (on ? (sortDescending ? ' ▼' : ' ▲') : '');
  }
  order = sortedOrder();
  applyFilter();
}
