// The page's start: the keys, the filter's inputs, then everything drawn once.
document.addEventListener('keydown', (event) => {
  const typing = isTextField(event.target);
  // The arrows of a list or of a radio group are their own.
  const ownArrows = event.target instanceof HTMLSelectElement || event.target.type === 'radio';
  if (event.key === '/' && !typing) {
    event.preventDefault();
    filterInputs.name.focus();
    filterInputs.name.select();
    return;
  }
  if (event.key === 'Escape' && typing) {
    event.target.blur();
    return;
  }
  if (typing || ownArrows || event.altKey || event.ctrlKey || event.metaKey || shown.length === 0) return;
  const at = selected >= 0 ? indexInShown(selected) : -1;
  const moves = {
    'ArrowDown': at + 1, 'ArrowUp': at - 1, 'PageDown': at + table.pageRows(),
    'PageUp': at - table.pageRows(), 'Home': 0, 'End': shown.length - 1,
  };
  if (event.key in moves && !(event.target.closest && event.target.closest('#layout-view'))) {
    event.preventDefault();
    const fromNone = at < 0 && event.key !== 'End' && event.key !== 'Home';
    const next = fromNone ? table.firstShown() : moves[event.key];
    select(shown[Math.max(0, Math.min(shown.length - 1, next))], {from: 'table', byKey: true});
  } else if (event.key === 'Enter' && selected >= 0 && !(event.target instanceof HTMLButtonElement)) {
    event.preventDefault();
    layout.show(selected, true);
    layout.reveal();
  }
});
// Every keystroke filters at once, so that the rows and the count are right as soon as the key
// has been handled (a million tags take about a tenth of a second).
for (const input of Object.values(filterInputs)) input.addEventListener('input', applyFilter);
$('filters').addEventListener('submit', (event) => event.preventDefault());
$('extract-folder').addEventListener('input', describeSelected);

// A map whose table could not be read: why, where the reading stopped and what came before
// it, above everything else; the rest of the page shows what was read.
function showUnreadable() {
  const failure = data.Unreadable;
  const box = element('section', 'unreadable');
  box.id = 'unreadable';
  box.setAttribute('role', 'alert');
  box.appendChild(element('h2', '', 'This map could not be read'));
  box.appendChild(element('p', 'finding-message', visible(failure.Message)));
  const where = failure.Offset === null ? 'The reading stopped before any byte was read.'
    : 'The reading stopped at offset ' + hex32(failure.Offset) + ' (' + grouped(failure.Offset) +
      '), ' + (failure.Offset > data.FileLength ? 'past the file\'s end at ' : 'in a file of ') +
      grouped(data.FileLength) + ' bytes.';
  box.appendChild(element('p', '', where)).dataset.unreadable = 'offset';
  const read = data.Structure.map((region) =>
    'the ' + region.Kind + ' (' + grouped(region.Length) + ' bytes at ' + hex32(region.Start) + ')');
  box.appendChild(element('p', '', read.length ? 'Read before it: ' + read.join(' and ') +
      '; their fields are below. No tag could be listed.' : 'Nothing could be read before it.'))
      .dataset.unreadable = 'read';
  document.querySelector('main').prepend(box);
  $('summary-fields').open = read.length > 0;
}
if (data.Unreadable) showUnreadable();

const codes = $('class-codes');
for (const code of classTrimmed) codes.appendChild(element('option', '', code));
$('total').textContent = String(tagCount);
fillSummary();
fillFindings();
setSort('number', false);
layout.draw();
// The treemap lies below the table: on a big map it is made when it comes into view (a
// quarter of a second on a million tags), not while the page starts or a key is handled.
const treemapLater = tagCount >= 100000;
if (!treemapLater) treemap.draw();
document.body.dataset.readyAt = String(performance.now());
document.body.dataset.ready = 'true';
setTimeout(makeNamesLater, 0);
if (treemapLater) {
  // Not while a filter is being typed in (a table with few rows brings it into view): a second
  // after the last key.
  let lastInput = -Infinity;
  for (const input of Object.values(filterInputs)) {
    input.addEventListener('input', () => { lastInput = performance.now(); });
  }
  const drawWhenQuiet = () => {
    const wait = lastInput + 1000 - performance.now();
    if (wait > 0) setTimeout(drawWhenQuiet, wait);
    else treemap.draw();
  };
  const near = new IntersectionObserver((entries) => {
    if (!entries.some((entry) => entry.isIntersecting)) return;
    near.disconnect();
    setTimeout(drawWhenQuiet, 0);
  });
  near.observe($('treemap'));
}
