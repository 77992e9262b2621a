// The layout: the file's regions, gaps and overlaps and every tag's data against the file's
// offsets, zoomed and moved with the wheel, the buttons, the keys and the pointer.
const layout = (function () {
  const view = $('layout-view');
  const svg = $('layout-svg');
  const tooltip = $('tooltip');
  const fileLength = data.FileLength;
  const labelWidth = 96;
  // Tags with data, by start; maxEnd[k] is the furthest end among the first k + 1, so that the
  // tags reaching into a view are found by two binary searches.
  const withData = [];
  for (let i = 0; i < tagCount; i++) if (T.Size[i] > 0) withData.push(i);
  const byStart = Uint32Array.from(withData);
  {
    const packed = new Float64Array(byStart.length);
    const scale = 2 ** 21;
    if (byStart.length <= scale) {
      for (let k = 0; k < byStart.length; k++) {
        packed[k] = (T.FileOffset[byStart[k]] + 2147483648) * scale + byStart[k];
      }
      packed.sort();
      for (let k = 0; k < byStart.length; k++) byStart[k] = packed[k] % scale;
    } else {
      byStart.sort((a, b) => T.FileOffset[a] - T.FileOffset[b] || a - b);
    }
  }
  const starts = new Float64Array(byStart.length);
  const maxEnd = new Float64Array(byStart.length);
  let furthest = -Infinity;
  let lowest = 0;
  let highest = fileLength;
  for (let k = 0; k < byStart.length; k++) {
    const tag = byStart[k];
    starts[k] = T.FileOffset[tag];
    furthest = Math.max(furthest, starts[k] + T.Size[tag]);
    maxEnd[k] = furthest;
  }
  // Tags whose data overlap go in lanes one above the other, as many as a pile needs up to 32
  // (the tags row grows for them), so that one does not hide another; past 32 a tag takes the
  // lane that ends first, and the details of a tag list every tag it overlaps.
  const maxLanes = 32;
  let laneCount = 1;
  const laneOf = new Uint8Array(byStart.length);
  {
    const laneEnds = [];
    for (let k = 0; k < byStart.length; k++) {
      let lane = laneEnds.findIndex((end) => end <= starts[k]);
      if (lane < 0) {
        lane = laneEnds.length < maxLanes ? laneEnds.length : laneEnds.indexOf(Math.min(...laneEnds));
      }
      laneEnds[lane] = Math.max(laneEnds[lane] ?? -Infinity, starts[k] + T.Size[byStart[k]]);
      laneOf[k] = lane;
    }
    laneCount = Math.max(1, laneEnds.length);
  }
  const tagsHeight = Math.min(200, Math.max(40, laneCount * 12));
  const laneHeight = tagsHeight / laneCount;
  // Structure regions that overlap (a damaged header's fields can make them) go in lanes too.
  const structureLane = new Map();
  let structureLanes = 1;
  {
    const ends = [];
    const regions = data.Structure.filter((r) => r.Length > 0).sort((a, b) => a.Start - b.Start);
    for (const region of regions) {
      let lane = ends.findIndex((end) => end <= region.Start);
      if (lane < 0) lane = ends.length;
      ends[lane] = region.Start + region.Length;
      structureLane.set(region, lane);
    }
    structureLanes = Math.max(1, ends.length);
  }
  const rows = {structure: [18, 28], tags: [58, tagsHeight], marks: [70 + tagsHeight, 14],
    axis: 98 + tagsHeight};
  const svgHeight = rows.axis + 24;
  svg.style.height = svgHeight + 'px';
  const laneOfTag = new Map();
  if (laneCount > 1) for (let k = 0; k < byStart.length; k++) if (laneOf[k]) laneOfTag.set(byStart[k], laneOf[k]);
  for (const region of data.Structure) {
    if (region.Length <= 0) continue;
    lowest = Math.min(lowest, region.Start);
    highest = Math.max(highest, region.Start + region.Length);
  }
  if (byStart.length) {
    lowest = Math.min(lowest, starts[0]);
    highest = Math.max(highest, furthest);
  }
  const fileView = [0, Math.max(fileLength, 16)];
  const allView = [lowest, Math.max(highest, lowest + 16)];
  let v0 = fileView[0];
  let v1 = fileView[1];
  let highlighted = -1;
  let width = 800;

  function classColour(classIndex) {
    const hue = (classIndex * 137.508) % 360;
    return 'hsl(' + hue.toFixed(1) + ' 55% 52%)';
  }
  function xOf(offset) {
    return labelWidth + ((offset - v0) / (v1 - v0)) * (width - labelWidth);
  }
  function offsetAt(x) {
    return v0 + ((x - labelWidth) / (width - labelWidth)) * (v1 - v0);
  }
  function clampX(x) {
    return Math.max(labelWidth - 2, Math.min(width + 2, x));
  }
  // [x, width] of bytes [start, end) within the drawing, at least `least` wide.
  function span(start, end, least) {
    let a = clampX(xOf(start));
    let b = clampX(xOf(end));
    if (b - a < least) {
      const middle = (a + b) / 2;
      a = middle - least / 2;
      b = middle + least / 2;
    }
    return [a, b - a];
  }
  function firstReaching(offset) {
    let lo = 0, hi = maxEnd.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (maxEnd[mid] > offset) hi = mid; else lo = mid + 1;
    }
    return lo;
  }
  function firstStartingAtOrAfter(offset) {
    let lo = 0, hi = starts.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (starts[mid] >= offset) hi = mid; else lo = mid + 1;
    }
    return lo;
  }
  function tagDetails(tag) {
    const name = nameOf(tag);
    return 'tag ' + tag + '  ' + visible(classOf(tag)) + '  ' + hex32(T.Identifier[tag]) + '\n' +
        (name === '' ? '(no name)' : quoted(name)) + '\n' + signedHex(fileOffsetOf(tag)) + ' to ' +
        signedHex(fileOffsetOf(tag) + T.Size[tag]) + '  ' + humanBytes(T.Size[tag]) +
        (T.Size[tag] >= 1024 ? ' (' + grouped(T.Size[tag]) + ' bytes)' : '');
  }
  function sideName(side) {
    return side.Kind === 'tag' ? 'tag ' + side.Number : side.Kind;
  }
  // How wide a small region's name is drawn, in the font page.css gives .small-label.
  let labelContext = null;
  function smallLabelWidth(text) {
    labelContext = labelContext ?? document.createElement('canvas').getContext('2d');
    labelContext.font = '9px system-ui, sans-serif';
    return Math.ceil(labelContext.measureText(text).width);
  }
  function drawAxis(group) {
    const spanBytes = v1 - v0;
    let step = 2 ** Math.ceil(Math.log2(spanBytes / 8));
    if (step < 1) step = 1;
    const firstTick = Math.ceil(v0 / step) * step;
    group.appendChild(svgElement('line', {x1: labelWidth, x2: width, y1: rows.axis, y2: rows.axis}));
    for (let tick = firstTick; tick <= v1; tick += step) {
      const x = xOf(tick);
      group.appendChild(svgElement('line', {x1: x, x2: x, y1: rows.axis, y2: rows.axis + 5}));
      if (x > width - 70) continue;  // no room for the label
      const label = svgElement('text', {x: x + 2, y: rows.axis + 16});
      label.textContent = signedHex(tick);
      group.appendChild(label);
    }
    // Down to single bytes: a line between each.
    if (spanBytes <= 64) {
      for (let b = Math.ceil(v0); b <= v1; b++) {
        const x = xOf(b);
        group.appendChild(svgElement('line', {class: 'byte-grid', x1: x, x2: x, y1: rows.structure[0],
          y2: rows.axis}));
      }
    }
  }
  // Overlaps the layout's own list leaves out (it has tags with tags and structure regions
  // with each other): tags' data over a structure region other than meta (a tag over the
  // header, say). Made once.
  let structureOverlapList = null;
  function structureOverlaps() {
    if (structureOverlapList) return structureOverlapList;
    const list = [];
    const regions = data.Structure.filter((r) => r.Length > 0);
    const most = 4000;
    for (const region of regions) {
      if (region.Kind === 'meta') continue;
      const end = region.Start + region.Length;
      const to = firstStartingAtOrAfter(end);
      for (let k = firstReaching(region.Start); k < to && list.length < most; k++) {
        const tag = byStart[k];
        const a = Math.max(starts[k], region.Start);
        const b = Math.min(starts[k] + T.Size[tag], end);
        if (a < b) list.push({Start: a, Length: b - a, what: 'tag ' + tag + ' and ' + region.Kind, tag});
      }
    }
    structureOverlapList = list;
    return list;
  }
  // The tags whose data share bytes with a tag's, and the structure regions (but meta) it lies
  // over: what the details list, so that every tag of a pile can be reached.
  function overlapping(tag) {
    const result = {tags: [], regions: [], more: 0};
    const size = T.Size[tag];
    if (size <= 0) return result;
    const start = T.FileOffset[tag];
    const end = start + size;
    for (const region of data.Structure) {
      if (region.Kind !== 'meta' && region.Length > 0 && region.Start < end && start < region.Start + region.Length) {
        result.regions.push(region.Kind);
      }
    }
    const to = firstStartingAtOrAfter(end);
    for (let k = firstReaching(start); k < to; k++) {
      const other = byStart[k];
      if (other === tag || starts[k] + T.Size[other] <= start) continue;
      if (result.tags.length < 64) result.tags.push(other); else result.more++;
    }
    return result;
  }
  // Where each finding points: the tag it is about, and its offset.
  let activeFinding = -1;
  // Marks closer than a mark's width go one below the other, three deep, so that each can
  // be hovered and clicked (a few entries of the tag table lie a pixel apart).
  const markLanes = 3;
  const markStep = 7;
  function findingMarks(fragment) {
    const y = rows.marks[0] - 2;
    let drawn = 0;
    const placed = [];
    data.Findings.forEach((finding, f) => {
      const at = finding.Offset;
      if (at < v0 || at > v1 || drawn > 3000) return;
      // Findings about a tag drawn on the layout point at it already; the others get a mark.
      if (f !== activeFinding && finding.Tags.length && finding.Tags.some((t) => T.Size[t] > 0)) return;
      drawn++;
      placed.push([xOf(at), f]);
    });
    placed.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    const laneEnds = new Array(markLanes).fill(-Infinity);
    for (const [x, f] of placed) {
      const finding = data.Findings[f];
      let lane = laneEnds.findIndex((end) => x >= end);
      if (lane < 0) lane = laneEnds.indexOf(Math.min(...laneEnds));
      laneEnds[lane] = x + 11;
      const tip = y + 16 + lane * markStep;
      const mark = svgElement('path', {class: 'finding-mark ' + finding.Severity + (f === activeFinding ? ' active' : ''),
        d: 'M' + x + ' ' + tip + 'l-5 -9h10z'});
      mark.dataset.finding = String(f);
      mark.dataset.details = finding.Severity + ' ' + finding.Check + ' at ' + signedHex(finding.Offset) + '\n' + quoted(finding.Message, 300);
      if (finding.Tags.length) mark.dataset.tag = String(finding.Tags[0]);
      fragment.appendChild(mark);
    }
  }
  function draw() {
    width = Math.max(300, view.clientWidth);
    svg.setAttribute('viewBox', '0 0 ' + width + ' ' + svgHeight);
    const fragment = document.createDocumentFragment();
    for (const [label, y] of [['structure', rows.structure[0] + 18], ['tags', rows.tags[0] + 24],
      ['gaps, overlaps', rows.marks[0] + 11]]) {
      const text = svgElement('text', {class: 'row-label', x: 4, y});
      text.textContent = label;
      fragment.appendChild(text);
    }
    const axis = svgElement('g', {class: 'axis'});
    drawAxis(axis);
    fragment.appendChild(axis);
    // What lies outside the file is shaded.
    if (v0 < 0) {
      const [x, w] = span(v0, Math.min(0, v1), 0);
      fragment.appendChild(svgElement('rect', {class: 'outside-file', x, y: 10, width: w, height: rows.axis - 18}));
    }
    if (v1 > fileLength) {
      const [x, w] = span(Math.max(fileLength, v0), v1, 0);
      fragment.appendChild(svgElement('rect', {class: 'outside-file', x, y: 10, width: w, height: rows.axis - 18}));
      const edge = xOf(fileLength);
      if (edge >= labelWidth) {
        fragment.appendChild(svgElement('line', {class: 'file-edge', x1: edge, x2: edge, y1: 10, y2: rows.axis - 8}));
      }
    }
    const laneTall = rows.structure[1] / structureLanes;
    const labelsEnd = [-Infinity, -Infinity];  // where the last label ends in each line above the row
    let lastLabel = null;
    for (const region of data.Structure) {
      if (region.Length <= 0 || region.Start + region.Length <= v0 || region.Start >= v1) continue;
      const [x, w] = span(region.Start, region.Start + region.Length, 1);
      const y = rows.structure[0] + (structureLane.get(region) ?? 0) * laneTall;
      const details = region.Kind + '\n' + signedHex(region.Start) + ' to ' +
          signedHex(region.Start + region.Length) + '  ' + humanBytes(region.Length);
      const shape = svgElement('rect', {class: 'region ' + region.Kind, x, y, width: w, height: laneTall});
      shape.dataset.details = details;
      fragment.appendChild(shape);
      if (w > 60 && laneTall >= 14) {
        const text = svgElement('text', {x: x + 3, y: y + Math.min(18, laneTall - 3)});
        text.textContent = region.Kind;
        fragment.appendChild(text);
      } else {
        // A region too narrow for its name has it above the row, in the first of two lines
        // with room, and a wider target for the pointer.
        // Where neither has, the name joins the last label: the regions lie a pixel or two apart.
        // A name that would run past the drawing's right edge ends at it.
        const own = smallLabelWidth(region.Kind);
        const at = Math.max(labelWidth - 2, Math.min(x, width - 2 - own));
        const line = labelsEnd.findIndex((end) => at > end);
        if (line >= 0) {
          lastLabel = svgElement('text', {class: 'small-label', x: at, y: rows.structure[0] - 2 - 8 * (1 - line)});
          lastLabel.textContent = region.Kind;
          lastLabel.dataset.line = String(line);
          fragment.appendChild(lastLabel);
          labelsEnd[line] = at + own + 4;
        } else if (lastLabel) {
          lastLabel.textContent += ', ' + region.Kind;
          const joined = smallLabelWidth(lastLabel.textContent);
          const from = Math.max(labelWidth - 2, Math.min(Number(lastLabel.getAttribute('x')), width - 2 - joined));
          lastLabel.setAttribute('x', from);
          labelsEnd[Number(lastLabel.dataset.line)] = from + joined + 4;
        }
      }
      if (w < 8) {
        const target = svgElement('rect', {class: 'hit', x: x + w / 2 - 4, y, width: 8, height: laneTall});
        target.dataset.details = details;
        fragment.appendChild(target);
      }
    }
    drawTags(fragment);
    for (const gap of data.Gaps) {
      if (gap.Start + gap.Length <= v0 || gap.Start >= v1) continue;
      const [x, w] = span(gap.Start, gap.Start + gap.Length, 1);
      const shape = svgElement('rect', {class: 'gap', x, y: rows.marks[0], width: w, height: rows.marks[1]});
      shape.dataset.details = 'gap: no region covers these bytes\n' + signedHex(gap.Start) + ' to ' +
          signedHex(gap.Start + gap.Length) + '  ' + humanBytes(gap.Length);
      fragment.appendChild(shape);
    }
    for (const overlap of data.Overlaps) {
      if (overlap.Start + overlap.Length <= v0 || overlap.Start >= v1) continue;
      const [x, w] = span(overlap.Start, overlap.Start + overlap.Length, 2);
      const shape = svgElement('rect', {class: 'overlap', x, y: rows.marks[0], width: w, height: rows.marks[1]});
      shape.dataset.details = 'overlap: ' + sideName(overlap.First) + ' and ' + sideName(overlap.Second) +
          '\n' + signedHex(overlap.Start) + ' to ' + signedHex(overlap.Start + overlap.Length) + '  ' +
          humanBytes(overlap.Length);
      if (overlap.First.Kind === 'tag') shape.dataset.tag = String(overlap.First.Number);
      fragment.appendChild(shape);
    }
    for (const overlap of structureOverlaps()) {
      if (overlap.Start + overlap.Length <= v0 || overlap.Start >= v1) continue;
      const [x, w] = span(overlap.Start, overlap.Start + overlap.Length, 2);
      const shape = svgElement('rect', {class: 'overlap structure-overlap', x, y: rows.marks[0], width: w,
        height: rows.marks[1]});
      shape.dataset.details = 'overlap: ' + overlap.what + '\n' + signedHex(overlap.Start) + ' to ' +
          signedHex(overlap.Start + overlap.Length) + '  ' + humanBytes(overlap.Length);
      if (overlap.tag !== undefined) shape.dataset.tag = String(overlap.tag);
      fragment.appendChild(shape);
    }
    findingMarks(fragment);
    svg.replaceChildren(fragment);
    $('layout-range').textContent = signedHex(Math.floor(v0)) + ' to ' + signedHex(Math.ceil(v1)) + ' (' +
        humanBytes(Math.round(v1 - v0)) + ')';
    const outside = lowest < 0 || highest > fileLength;
    $('layout-note').textContent = outside
        ? 'Some regions lie outside the file (' + signedHex(lowest) + ' to ' + signedHex(highest) +
          '): "Everything" shows them.'
        : '';
    drawLegend();
  }
  // What the colours say: the structure's, the classes that take the most bytes in view, and
  // the marks.
  function drawLegend() {
    const legend = $('layout-legend');
    const bytes = new Float64Array(data.Classes.length);
    const from = firstReaching(v0);
    const to = Math.min(firstStartingAtOrAfter(v1), from + 200000);  // enough to rank them
    for (let k = from; k < to; k++) bytes[T.Class[byStart[k]]] += T.Size[byStart[k]];
    const top = [];
    bytes.forEach((b, c) => { if (b > 0) top.push([c, b]); });
    top.sort((a, b) => b[1] - a[1]);
    const items = [];
    const swatch = (label, className, colour) => {
      const item = element('span', 'legend-item');
      const box = element('span', 'swatch ' + (className ?? ''));
      if (colour) box.style.background = colour;
      item.append(box, document.createTextNode(label));
      items.push(item);
    };
    for (const kind of ['header', 'index-header', 'tag-table', 'names', 'meta']) swatch(kind, 'region-' + kind);
    swatch('gap', 'gap-swatch');
    swatch('overlap', 'overlap-swatch');
    if (data.Findings.length) swatch('finding', 'finding-swatch');
    // The heading goes with the first class, so that a narrow window never ends a line on it.
    const heading = element('span', 'legend-sep', 'tags by class:');
    const firstClass = items.length;
    for (const [c, b] of top.slice(0, 10)) swatch(visible(classTrimmed[c]) || '(blank)', '', classColour(c));
    if (items.length > firstClass) {
      const group = element('span', 'legend-group');
      group.append(heading, items[firstClass]);
      items[firstClass] = group;
    } else {
      items.push(heading);
    }
    if (top.length > 10) items.push(element('span', 'muted', '+' + (top.length - 10) + ' more classes'));
    legend.replaceChildren(...items);
  }
  // One shape per tag at least two pixels wide. Narrower tags are drawn a pixel at a time:
  // the largest of those starting in a pixel stands for them all (its shape a pixel wide at
  // least, its details saying how many more), so that a million tags make a few thousand
  // shapes and every shape is a tag's.
  function drawTags(fragment) {
    const from = firstReaching(v0);
    const to = firstStartingAtOrAfter(v1);
    let shapes = 0;
    const pending = new Array(laneCount).fill(null);  // per lane: [pixel, tag, x, w, others]
    const flush = (lane) => {
      const p = pending[lane];
      if (!p) return;
      const shape = tagShape(p[1], p[2], Math.max(1, p[3]), false);
      if (p[4] > 0) (shape.querySelector('rect') ?? shape).dataset.more = String(p[4]);
      fragment.appendChild(shape);
      pending[lane] = null;
    };
    for (let k = from; k < to; k++) {
      const tag = byStart[k];
      const start = starts[k];
      const end = start + T.Size[tag];
      if (end <= v0 || tag === highlighted) continue;
      const lane = laneOf[k];
      const x = clampX(xOf(start));
      const w = clampX(xOf(end)) - x;
      const p = pending[lane];
      if (w >= 2 && shapes < 8000) {
        flush(lane);
        shapes++;
        fragment.appendChild(tagShape(tag, x, w, false));
        continue;
      }
      const pixel = Math.floor(x);
      if (p && (p[0] === pixel || shapes >= 8000)) {
        p[4]++;
        if (T.Size[tag] > T.Size[p[1]]) [p[1], p[2], p[3]] = [tag, x, w];
        continue;
      }
      flush(lane);
      shapes++;
      pending[lane] = [pixel, tag, x, w, 0];
    }
    for (let lane = 0; lane < laneCount; lane++) flush(lane);
    // The selected tag is always drawn, on top, and at least visible.
    if (highlighted >= 0 && T.Size[highlighted] > 0) {
      const start = fileOffsetOf(highlighted);
      const end = start + T.Size[highlighted];
      if (end > v0 && start < v1) {
        const [x, w] = span(start, end, 4);
        fragment.appendChild(tagShape(highlighted, x, w, true));
      }
    } else if (highlighted >= 0) {
      // A tag with no data is marked where its data would start.
      const at = fileOffsetOf(highlighted);
      if (at >= v0 && at <= v1) {
        const x = xOf(at);
        const mark = svgElement('rect', {class: 'tag selected no-data', x: x - 2, y: rows.tags[0] - 4, width: 4,
          height: rows.tags[1] + 8});
        mark.dataset.number = String(highlighted);
        mark.dataset.selected = 'true';
        fragment.appendChild(mark);
      }
    }
  }
  function tagShape(tag, x, w, isSelected) {
    const lane = laneOfTag.get(tag) ?? 0;
    const shape = svgElement('rect', {class: isSelected ? 'tag selected' : 'tag', x,
      y: rows.tags[0] + lane * laneHeight, width: w, height: laneHeight, fill: classColour(T.Class[tag])});
    shape.dataset.number = String(tag);
    if (isSelected) shape.dataset.selected = 'true';
    // A shape wide enough is labelled with the last part of the tag's name.
    const room = Math.floor((w - 6) / 6.5);
    if (room < 4 || laneHeight < 14) return shape;
    const group = svgElement('g', {});
    group.appendChild(shape);
    const name = nameOf(tag);
    const last = visible(name.slice(Math.max(name.lastIndexOf('\\'), name.lastIndexOf('/')) + 1)) || '(no name)';
    const label = svgElement('text', {class: 'tag-label', x: x + 3, y: rows.tags[0] + lane * laneHeight + 14});
    label.textContent = last.length > room ? last.slice(0, room - 1) + '…' : last;
    group.appendChild(label);
    return group;
  }

  function setView(a, b) {
    const least = 8;
    let low = Math.min(a, b);
    let high = Math.max(a, b);
    if (high - low < least) {
      const middle = (low + high) / 2;
      low = middle - least / 2;
      high = middle + least / 2;
    }
    const wide = [Math.min(allView[0], fileView[0]), Math.max(allView[1], fileView[1])];
    const room = wide[1] - wide[0];
    if (high - low > room) {
      low = wide[0];
      high = wide[1];
    }
    if (low < wide[0]) { high += wide[0] - low; low = wide[0]; }
    if (high > wide[1]) { low -= high - wide[1]; high = wide[1]; }
    v0 = low;
    v1 = high;
    draw();
  }
  function zoom(factor, atOffset) {
    const at = atOffset === undefined ? (v0 + v1) / 2 : atOffset;
    setView(at - (at - v0) * factor, at + (v1 - at) * factor);
  }
  function pan(fraction) {
    const shift = (v1 - v0) * fraction;
    setView(v0 + shift, v1 + shift);
  }
  // Brings a tag into view, at a third of the width, unless it is in view and wide enough.
  function show(tag, always) {
    if (T.Size[tag] <= 0) {
      const at = fileOffsetOf(tag);
      if (always || at < v0 || at > v1) setView(at - 32, at + 32);
      return;
    }
    const start = fileOffsetOf(tag);
    const end = start + T.Size[tag];
    const pixels = ((end - start) / (v1 - v0)) * (width - labelWidth);
    if (always || start < v0 || end > v1 || pixels < 4) {
      const size = end - start;
      setView(start - size, end + size);
    } else {
      draw();
    }
  }
  function showOffset(offset) {
    setView(offset - 128, offset + 128);
  }
  // Keeps the tooltip inside the window: left or above the pointer where there is no room.
  function placeTooltip(clientX, clientY) {
    const w = tooltip.offsetWidth;
    const h = tooltip.offsetHeight;
    let x = clientX + 14;
    if (x + w > window.innerWidth - 8) x = Math.max(8, Math.min(window.innerWidth - w - 8, clientX - 14 - w));
    let y = clientY + 16;
    if (y + h > window.innerHeight - 8) y = Math.max(8, clientY - 12 - h);
    tooltip.style.left = x + 'px';
    tooltip.style.top = y + 'px';
  }

  svg.addEventListener('click', (event) => {
    const shape = event.target.closest('[data-number], [data-tag], [data-finding]');
    if (!shape || moved) return;
    // A finding's mark shows the finding in the list, and the tag it names if it names one.
    if (shape.dataset.finding !== undefined) {
      activeFinding = Number(shape.dataset.finding);
      markFinding(activeFinding);
      if (shape.dataset.tag === undefined) {
        draw();
        return;
      }
    }
    const tag = Number(shape.dataset.number !== undefined ? shape.dataset.number : shape.dataset.tag);
    select(tag, {from: 'layout'});
  });
  svg.addEventListener('pointermove', (event) => {
    if (dragFrom !== null) return;
    const shape = event.target.closest('[data-number], [data-details]');
    if (!shape) {
      tooltip.hidden = true;
      return;
    }
    tooltip.textContent = shape.dataset.number !== undefined
        ? tagDetails(Number(shape.dataset.number)) +
          (shape.dataset.more ? '\nand ' + grouped(Number(shape.dataset.more)) +
            ' smaller tags in this pixel: zoom in to see them' : '')
        : shape.classList.contains('region') || shape.classList.contains('hit')
          ? regionsNear(event) || shape.dataset.details : shape.dataset.details;
    tooltip.hidden = false;
    placeTooltip(event.clientX, event.clientY);
  });
  svg.addEventListener('pointerleave', () => { tooltip.hidden = true; });
  // Every structure region within a few pixels of the pointer, so that those too small to
  // hover one by one are all told; null when there is only the one under it.
  function regionsNear(event) {
    const box = svg.getBoundingClientRect();
    const x = ((event.clientX - box.left) / box.width) * width;
    const from = offsetAt(x - 4);
    const to = offsetAt(x + 4);
    const near = data.Structure.filter((r) => r.Length > 0 && r.Start < to && r.Start + r.Length > from);
    if (near.length < 2 || near.every((r) => xOf(r.Start + r.Length) - xOf(r.Start) > 16)) return null;
    return near.map((r) => r.Kind + '\n' + signedHex(r.Start) + ' to ' + signedHex(r.Start + r.Length) + '  ' +
        humanBytes(r.Length)).join('\n\n');
  }
  // The wheel zooms with Ctrl held or in a focused layout (a click focuses it); otherwise it
  // scrolls the page, as it does everywhere else.
  view.addEventListener('wheel', (event) => {
    if (!event.ctrlKey && document.activeElement !== view) return;
    event.preventDefault();
    const box = svg.getBoundingClientRect();
    const x = ((event.clientX - box.left) / box.width) * width;
    if (Math.abs(event.deltaX) > Math.abs(event.deltaY) || event.shiftKey) {
      pan((event.shiftKey ? event.deltaY : event.deltaX) / 500);
    } else {
      zoom(Math.exp(event.deltaY / 300), x >= labelWidth ? offsetAt(x) : undefined);
    }
  }, {passive: false});
  let dragFrom = null;
  let moved = false;
  view.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    dragFrom = [event.clientX, v0, v1];
    moved = false;
  });
  window.addEventListener('pointermove', (event) => {
    if (dragFrom === null) return;
    const dx = event.clientX - dragFrom[0];
    if (Math.abs(dx) > 3 && !moved) {
      moved = true;
      view.classList.add('dragging');
      tooltip.hidden = true;
    }
    if (!moved) return;
    const box = svg.getBoundingClientRect();
    const bytes = (dx / box.width) * width / (width - labelWidth) * (dragFrom[2] - dragFrom[1]);
    setView(dragFrom[1] - bytes, dragFrom[2] - bytes);
  });
  window.addEventListener('pointerup', () => {
    dragFrom = null;
    view.classList.remove('dragging');
    setTimeout(() => { moved = false; }, 0);
  });
  // + - and 0 work from anywhere but a text field; the arrows move the layout when it has the
  // focus (elsewhere they move the table's selection).
  document.addEventListener('keydown', (event) => {
    const target = event.target;
    if (isTextField(target) || event.altKey || event.ctrlKey || event.metaKey) return;
    const keys = {
      '+': () => zoom(0.5), '=': () => zoom(0.5), '-': () => zoom(2), '_': () => zoom(2),
      '0': () => setView(...fileView),
    };
    if (target === view) Object.assign(keys, {'ArrowLeft': () => pan(-0.2), 'ArrowRight': () => pan(0.2)});
    if (keys[event.key]) {
      event.preventDefault();
      event.stopPropagation();
      keys[event.key]();
    }
  }, true);
  $('zoom-in').addEventListener('click', () => zoom(0.5));
  $('zoom-out').addEventListener('click', () => zoom(2));
  $('pan-left').addEventListener('click', () => pan(-0.25));
  $('pan-right').addEventListener('click', () => pan(0.25));
  $('zoom-file').addEventListener('click', () => setView(...fileView));
  $('zoom-all').addEventListener('click', () => setView(...allView));
  window.addEventListener('resize', () => draw());

  return {
    draw,
    show,
    showOffset,
    overlapping,
    // Shows a finding's offset, marked.
    showFinding(f) {
      activeFinding = f;
      showOffset(data.Findings[f].Offset);
    },
    highlight(tag, bringIntoView) {
      highlighted = tag;
      if (bringIntoView) {
        show(tag, false);
        return;
      }
      // The shapes stay as they are where they can: only the marks of selection move.
      for (const old of svg.querySelectorAll('[data-selected]')) {
        old.removeAttribute('data-selected');
        old.classList.remove('selected');
      }
      const shape = svg.querySelector('.tag[data-number="' + tag + '"]');
      if (!shape) {
        draw();
        return;
      }
      shape.dataset.selected = 'true';
      shape.classList.add('selected');
      const drawn = shape.parentNode.tagName === 'g' ? shape.parentNode : shape;
      drawn.parentNode.appendChild(drawn);
    },
    reveal() {
      document.getElementById('layout').scrollIntoView({block: 'nearest'});
    },
  };
})();
