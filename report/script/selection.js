// The selected tag: its row, its shape on the layout and its details below the table.
function select(tag, how) {
  selected = tag;
  const at = indexInShown(tag);
  if (at >= 0) table.reveal(at); else table.render();
  describeSelected();
  layout.highlight(tag, how && how.from === 'table');
  // A row chosen by a key (say End) is brought into the window too: the table's view reaches
  // below the window's bottom at 1366 x 768. A click leaves the window where it is, so that a
  // second click lands on the same row.
  if (how && how.byKey) {
    const row = document.querySelector('#tag-body tr[aria-selected="true"]');
    if (row) row.scrollIntoView({block: 'nearest'});
  }
}
// The findings that name each tag, made when first asked for.
let findingsOfTag = null;
function findingsOf(tag) {
  if (findingsOfTag === null) {
    findingsOfTag = new Map();
    data.Findings.forEach((finding, f) => {
      for (const t of finding.Tags) {
        if (!findingsOfTag.has(t)) findingsOfTag.set(t, []);
        findingsOfTag.get(t).push(f);
      }
    });
  }
  return findingsOfTag.get(tag) ?? [];
}
// The tag the details show, and what in them had the keyboard's focus, given back to its like
// in the details drawn anew (a link to the tag shown before, the same button), not to the
// page's start.
let detailsShown = -1;
function refocusDetails(box, focused, shownBefore) {
  const same = (button) => button.textContent === focused.textContent;
  const again = (focused.classList.contains('tag-link') &&
      box.querySelector('button.tag-link[data-number="' + shownBefore + '"]')) ||
      (focused.dataset.copy && box.querySelector('[data-copy="' + focused.dataset.copy + '"]')) ||
      [...box.querySelectorAll('button')].find(same) || box.querySelector('button');
  if (again) again.focus({preventScroll: true});
}
function describeSelected() {
  const box = $('selected-tag');
  const focused = box.contains(document.activeElement) ? document.activeElement : null;
  const shownBefore = detailsShown;
  detailsShown = selected;
  box.replaceChildren();
  if (selected < 0) {
    box.appendChild(element('span', 'muted', 'Select a tag (a row, a shape on the layout, or #N as the identifier) to see its details.'));
    return;
  }
  const name = nameOf(selected);
  const line = (label, value, code, key) => {
    const span = element('span');
    if (key) span.dataset.detail = key;
    span.appendChild(document.createTextNode(label + ' '));
    span.appendChild(element(code ? 'code' : 'strong', '', value));
    span.appendChild(document.createTextNode('  '));
    box.appendChild(span);
    return span;
  };
  const start = fileOffsetOf(selected);
  line('Tag', String(selected), false, 'number');
  line('name', name === '' ? '(no name)' : visible(name), true, 'name');
  line('class', visible(classOf(selected)), true, 'class');
  line('identifier', hex32(T.Identifier[selected]), true, 'id');
  line('size', humanBytes(T.Size[selected]), false, 'size');
  line('at', signedHex(start), true, 'start');
  line('to', signedHex(start + Math.max(0, T.Size[selected])), true, 'end');
  if (indexInShown(selected) < 0) box.appendChild(element('em', 'muted', '(hidden by the filter)'));
  box.appendChild(element('br'));
  line('extracts to', visible(extractPathOf(selected)), true, 'path');
  const tag = selected;
  const button = (label, title, action) => {
    const b = element('button', '', label);
    b.type = 'button';
    b.title = title;
    b.addEventListener('click', action);
    box.appendChild(b);
    box.appendChild(document.createTextNode(' '));
    return b;
  };
  button('Copy path', 'Copy where extract writes it', () => copy(extractPathOf(tag), 'the extraction path'))
      .dataset.copy = 'path';
  button('Copy command', 'Copy the extract command for this tag',
      () => copy(extractCommandOf(tag), 'the extract command')).dataset.copy = 'command';
  button('Show on layout', 'Zoom the layout to this tag (Enter)', () => {
    layout.show(tag, true);
    layout.reveal();
  });
  const { tags: others, regions, more } = layout.overlapping(tag);
  if (others.length || regions.length) {
    const row = element('div', 'detail-row');
    row.dataset.detail = 'overlaps';
    row.appendChild(document.createTextNode('overlaps '));
    for (const region of regions) row.appendChild(element('code', 'overlap-region', region));
    for (const other of others) {
      const b = element('button', 'tag-link', '#' + other);
      b.type = 'button';
      b.dataset.number = String(other);
      b.title = tagSummary(other);
      b.addEventListener('click', () => select(other, {from: 'details'}));
      row.appendChild(b);
    }
    if (more > 0) row.appendChild(element('span', 'muted', 'and ' + grouped(more) + ' more'));
    box.appendChild(row);
  }
  const own = findingsOf(tag);
  if (own.length) {
    const list = element('ul', 'detail-findings');
    list.dataset.detail = 'findings';
    for (const f of own) {
      const finding = data.Findings[f];
      const item = element('li');
      item.appendChild(element('span', 'severity ' + finding.Severity, finding.Severity));
      item.appendChild(element('span', 'finding-check', finding.Check));
      item.appendChild(element('span', 'finding-message', visible(finding.Message)));
      list.appendChild(item);
    }
    box.appendChild(list);
  }
  if (focused) refocusDetails(box, focused, shownBefore);
}
// A tag in a few words, for a title.
function tagSummary(tag) {
  const name = nameOf(tag);
  return 'tag ' + tag + '  ' + visible(classOf(tag)) + '  ' + (name === '' ? '(no name)' : quoted(name, 80));
}
describeSelected();  // says how to select one, until a tag is
