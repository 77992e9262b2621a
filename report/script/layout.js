// The layout: the file's regions, gaps and overlaps and every tag's data against the file's
// offsets, zoomed and moved with the wheel, the buttons, the keys and the pointer.
const layout = (function () {
  const view = $('layout-view');
  const svg = $('layout-svg');
  const tooltip = $('tooltip');
  const fileLength = data.FileLength;
  const rows = {structure: [18, 28], tags: [58, 40], marks: [110, 14], axis: 138};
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
  // Tags whose data overlap go in lanes one above the other (at most four), so that one does
  // not hide another.
  const maxLanes = 4;
  let laneCount = 1;
  const laneOf = new Uint8Array(byStart.length);
  {
    const laneEnds = [];
    for (let k = 0; k < byStart.length; k++) {
      let lane = laneEnds.findIndex((end) => end <= starts[k]);
      if (lane < 0) lane = laneEnds.length < maxLanes ? laneEnds.length : maxLanes - 1;
      laneEnds[lane] = Math.max(laneEnds[lane] ?? -Infinity, starts[k] + T.Size[byStart[k]]);
      laneOf[k] = lane;
    }
    laneCount = Math.max(1, laneEnds.length);
  }
  const laneHeight = rows.tags[1] / laneCount;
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
  function draw() {
    width = Math.max(300, view.clientWidth);
    svg.setAttribute('viewBox', '0 0 ' + width + ' 170');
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
      fragment.appendChild(svgElement('rect', {class: 'outside-file', x, y: 10, width: w, height: 120}));
    }
    if (v1 > fileLength) {
      const [x, w] = span(Math.max(fileLength, v0), v1, 0);
      fragment.appendChild(svgElement('rect', {class: 'outside-file', x, y: 10, width: w, height: 120}));
      const edge = xOf(fileLength);
      if (edge >= labelWidth) {
        fragment.appendChild(svgElement('line', {class: 'file-edge', x1: edge, x2: edge, y1: 10, y2: 130}));
      }
    }
    for (const region of data.Structure) {
      if (region.Length <= 0 || region.Start + region.Length <= v0 || region.Start >= v1) continue;
      const [x, w] = span(region.Start, region.Start + region.Length, 1);
      const shape = svgElement('rect', {class: 'region ' + region.Kind, x, y: rows.structure[0], width: w,
        height: rows.structure[1]});
      shape.dataset.details = region.Kind + '\n' + signedHex(region.Start) + ' to ' +
          signedHex(region.Start + region.Length) + '  ' + humanBytes(region.Length);
      fragment.appendChild(shape);
      if (w > 60) {
        const text = svgElement('text', {x: x + 3, y: rows.structure[0] + 18});
        text.textContent = region.Kind;
        fragment.appendChild(text);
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
    svg.replaceChildren(fragment);
    $('layout-range').textContent = signedHex(Math.floor(v0)) + ' to ' + signedHex(Math.ceil(v1)) + ' (' +
        humanBytes(Math.round(v1 - v0)) + ')';
    const outside = lowest < 0 || highest > fileLength;
    $('layout-note').textContent = outside
        ? 'Some regions lie outside the file (' + signedHex(lowest) + ' to ' + signedHex(highest) +
          '): "Everything" shows them.'
        : '';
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

  svg.addEventListener('click', (event) => {
    const shape = event.target.closest('[data-number], [data-tag]');
    if (!shape || moved) return;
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
        : shape.dataset.details;
    tooltip.hidden = false;
    const x = Math.min(event.clientX + 14, window.innerWidth - tooltip.offsetWidth - 8);
    tooltip.style.left = x + 'px';
    tooltip.style.top = (event.clientY + 16) + 'px';
  });
  svg.addEventListener('pointerleave', () => { tooltip.hidden = true; });
  view.addEventListener('wheel', (event) => {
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
  view.addEventListener('keydown', (event) => {
    const keys = {
      '+': () => zoom(0.5), '=': () => zoom(0.5), '-': () => zoom(2), '_': () => zoom(2),
      'ArrowLeft': () => pan(-0.2), 'ArrowRight': () => pan(0.2), '0': () => setView(...fileView),
    };
    if (keys[event.key]) {
      event.preventDefault();
      event.stopPropagation();
      keys[event.key]();
    }
  });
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
