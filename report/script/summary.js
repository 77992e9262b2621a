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
  $('headline').textContent = humanBytes(data.FileLength) + ', ' + grouped(tagCount) +
      (tagCount === 1 ? ' tag, ' : ' tags, ') +
      data.Errors + (data.Errors === 1 ? ' error, ' : ' errors, ') + data.Warnings +
      (data.Warnings === 1 ? ' warning' : ' warnings');
  fillFields('summary-map', [
    ['FilePath', visible(data.FilePath)],
    ['FileLength', grouped(data.FileLength) + ' bytes (' + humanBytes(data.FileLength) + ')'],
    ['PrimaryMagic', numberAndHex(data.PrimaryMagic)],
    ['SecondaryMagic', numberAndHex(data.SecondaryMagic)],
    ['Tags', grouped(tagCount)],
  ]);
  fillFields('summary-header', Object.entries(data.Header).map(([k, v]) => [k, numberAndHex(v)]));
  fillFields('summary-index', Object.entries(data.Index).map(([k, v]) => [k, numberAndHex(v)]));
}
function fillFindings() {
  const list = document.querySelector('[data-findings]');
  $('findings-none').hidden = data.Findings.length > 0;
  $('findings-title').textContent = 'Findings (' + data.Errors + (data.Errors === 1 ? ' error, ' : ' errors, ') +
      data.Warnings + (data.Warnings === 1 ? ' warning)' : ' warnings)');
  for (const finding of data.Findings) {
    const item = element('li');
    item.dataset.check = finding.Check;
    item.appendChild(element('span', 'severity ' + finding.Severity, finding.Severity));
    item.appendChild(element('span', 'finding-check', finding.Check));
    const where = element('button', '', 'at ' + signedHex(finding.Offset));
    where.type = 'button';
    where.title = finding.Tags.length ? 'Select tag ' + finding.Tags[0] + ' and show it on the layout'
        : 'Show this offset on the layout';
    where.addEventListener('click', () => {
      if (finding.Tags.length) {
        select(finding.Tags[0], {from: 'finding'});
        layout.show(finding.Tags[0], true);
      } else {
        layout.showOffset(finding.Offset);
      }
      layout.reveal();
    });
    item.appendChild(where);
    item.appendChild(element('span', 'finding-message', visible(finding.Message)));
    list.appendChild(item);
  }
}
