// The summary (the map's and its records' fields) and the findings of check.
function fillFields(id, pairs) {
  const body = document.querySelector('#' + id + ' tbody');
  for (const [name, value] of pairs) {
    const row = document.createElement('tr');
    row.appendChild(element('th', '', name));
    row.appendChild(element('td', '', value));
    body.appendChild(row);
  }
}
function numberAndHex(value) {
  return value + '  (' + hex32(value) + ')';
}
function fillSummary() {
  const fileName = data.FilePath.slice(Math.max(data.FilePath.lastIndexOf('/'), data.FilePath.lastIndexOf('\\')) + 1);
  $('title').textContent = visible(fileName || data.FilePath);
  // The map in one line: where it is, its length, its tags and its findings by severity.
  const headline = $('headline');
  const part = (text, className) => {
    if (headline.childNodes.length) headline.appendChild(document.createTextNode(' · '));
    const span = element('span', className, text);
    headline.appendChild(span);
    return span;
  };
  // A long path gives way in a wide window (the line stays one), and its title tells it whole.
  const path = part(visible(data.FilePath), 'mono');
  path.dataset.summary = 'path';
  path.title = visible(data.FilePath);
  part(humanBytes(data.FileLength) + (data.FileLength >= 1024 ? ' (' + grouped(data.FileLength) + ' bytes)' : ''))
      .dataset.summary = 'length';
  part(grouped(tagCount) + (tagCount === 1 ? ' tag' : ' tags')).dataset.summary = 'tags';
  for (const [count, one, many, className] of [[data.Errors, ' error', ' errors', 'count-error'],
    [data.Warnings, ' warning', ' warnings', 'count-warning']]) {
    const link = element('a', count > 0 ? className : '', grouped(count) + (count === 1 ? one : many));
    link.href = '#findings';
    link.dataset.summary = className;
    part('').replaceWith(link);
  }
  fillFields('summary-map', [
    ['FilePath', visible(data.FilePath)],
    ['FileLength', grouped(data.FileLength) + ' bytes (' + humanBytes(data.FileLength) + ')'],
    ['PrimaryMagic', numberAndHex(data.PrimaryMagic)],
    ['SecondaryMagic', numberAndHex(data.SecondaryMagic)],
    ['Tags', grouped(tagCount)],
  ]);
  // A record is null when the reading stopped before it (data.Unreadable).
  const notRead = [['(not read)', 'the reading stopped before it']];
  fillFields('summary-header', data.Header ? Object.entries(data.Header).map(([k, v]) => [k, numberAndHex(v)]) : notRead);
  fillFields('summary-index', data.Index ? Object.entries(data.Index).map(([k, v]) => [k, numberAndHex(v)]) : notRead);
}
function fillFindings() {
  const list = document.querySelector('[data-findings]');
  $('findings-none').hidden = data.Findings.length > 0;
  $('findings-title').textContent = 'Findings (' + data.Errors + (data.Errors === 1 ? ' error, ' : ' errors, ') +
      data.Warnings + (data.Warnings === 1 ? ' warning)' : ' warnings)');
  data.Findings.forEach((finding, index) => {
    const item = element('li');
    item.dataset.check = finding.Check;
    item.appendChild(element('span', 'severity ' + finding.Severity, finding.Severity));
    item.appendChild(element('span', 'finding-check', finding.Check));
    // The tags it names, the one it is about first (whose entry or data holds its offset), and
    // its offset: each goes to its own place.
    const tags = findingSubjectFirst(finding);
    tags.slice(0, 3).forEach((tag) => {
      const button = element('button', 'finding-tag', 'tag ' + tag);
      button.type = 'button';
      button.dataset.number = String(tag);
      // The tag's name joins the title when the pointer or the focus first comes, as a name far
      // down the table would have the page read its folder columns that far before it is drawn.
      button.title = 'Select tag ' + tag + ' and show it on the layout';
      const named = () => { button.title = 'Select ' + tagSummary(tag) + ' and show it on the layout'; };
      button.addEventListener('pointerenter', named, {once: true});
      button.addEventListener('focus', named, {once: true});
      button.addEventListener('click', () => {
        select(tag, {from: 'finding'});
        if (T.Size[tag] > 0) layout.show(tag, true); else layout.showFinding(index);
        layout.reveal();
      });
      item.appendChild(button);
    });
    const where = element('button', 'finding-offset', 'at ' + signedHex(finding.Offset));
    where.type = 'button';
    where.title = 'Show this offset on the layout, marked';
    where.addEventListener('click', () => {
      layout.showFinding(index);
      layout.reveal();
    });
    item.appendChild(where);
    item.appendChild(element('span', 'finding-message', visible(finding.Message)));
    list.appendChild(item);
  });
}
// A finding's item in the list, brought into sight and marked for a moment.
function markFinding(f) {
  const item = document.querySelector('[data-findings] > li:nth-child(' + (f + 1) + ')');
  if (!item) return;
  item.scrollIntoView({block: 'nearest'});
  item.classList.remove('changed');
  void item.offsetWidth;  // restarts the mark's animation
  item.classList.add('changed');
}
// A finding's tags, the one whose table entry or data holds the finding's offset first.
function findingSubjectFirst(finding) {
  const entryOf = (tag) => (data.Index?.TagsOffset ?? NaN) + 16 * tag;
  const holds = (tag) => entryOf(tag) === finding.Offset ||
      (T.Size[tag] > 0 && T.FileOffset[tag] <= finding.Offset && finding.Offset < T.FileOffset[tag] + T.Size[tag]);
  // The data names it (Subject): the entries' places are the tool's to know.
  const subject = finding.Subject ?? finding.Tags.find(holds);
  return subject === undefined ? finding.Tags.slice() : [subject, ...finding.Tags.filter((t) => t !== subject)];
}
// The theme: the system's, or the one chosen here, kept for the next report opened.
(function () {
  const choice = $('theme');
  let saved = '';
  try {
    saved = localStorage.getItem('quorvel-report-theme') ?? '';
  } catch (e) {
    saved = '';  // storage refused (a private window, say): the choice lasts the visit
  }
  const apply = (theme) => {
    if (theme === 'light' || theme === 'dark') document.documentElement.dataset.theme = theme;
    else delete document.documentElement.dataset.theme;
  };
  choice.value = ['light', 'dark'].includes(saved) ? saved : '';
  apply(choice.value);
  choice.addEventListener('change', () => {
    apply(choice.value);
    try {
      if (choice.value) localStorage.setItem('quorvel-report-theme', choice.value);
      else localStorage.removeItem('quorvel-report-theme');
    } catch (e) {
      // not kept, as above
    }
  });
})();
