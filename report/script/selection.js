// The selected tag: its row, its shape on the layout and its details below the table.
function select(tag, how) {
  selected = tag;
  const at = indexInShown(tag);
  if (at >= 0) table.reveal(at); else table.render();
  describeSelected();
  layout.highlight(tag, how && how.from === 'table');
}
function describeSelected() {
  const box = $('selected-tag');
  box.replaceChildren();
  if (selected < 0) return;
  const name = nameOf(selected);
  const line = (label, value, code) => {
    const span = element('span');
    span.appendChild(document.createTextNode(label + ' '));
    span.appendChild(element(code ? 'code' : 'strong', '', value));
    span.appendChild(document.createTextNode('  '));
    box.appendChild(span);
  };
  line('Tag', String(selected));
  line('name', name === '' ? '(no name)' : visible(name), true);
  line('class', visible(classOf(selected)), true);
  line('size', humanBytes(T.Size[selected]));
  line('at', signedHex(fileOffsetOf(selected)), true);
  box.appendChild(element('br'));
  line('extracts to', visible(extractPathOf(selected)), true);
  if (indexInShown(selected) < 0) box.appendChild(element('em', 'muted', '(hidden by the filter)'));
}
