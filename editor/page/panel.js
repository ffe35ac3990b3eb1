// The side panel: the legend and the rules as the module words them, the
// picture size, the selected zone's boxes, the list of zones and the problems.
// Every box is filled from the document after every change, undo and redo
// included; a box's edit goes through apply() like any other.

// The selected zones: `index` the one whose boxes the panel shows, `many`
// all of them (Shift-click and a box drawn on empty field add to it).
const selection = { index: -1, many: new Set() };
function isSelected(i) { return i === selection.index || selection.many.has(i); }
function selectedList() {
  const all = new Set(selection.many);
  if (selection.index >= 0) all.add(selection.index);
  return [...all].filter((i) => i < zoneCount()).sort((a, b) => a - b);
}

// Whether a polygon's edges cross, as the module finds; a zone's moves keep it.
const crossKnown = new Map();
function crosses(i) {
  const zone = zoneAt(i);
  if (zone.crosses === undefined) {
    const moving = history.group && pointer.drag && pointer.drag.kind === 'move' && crossKnown.has(i);
    zone.crosses = moving ? crossKnown.get(i) : !!module.measure('polygon', zone.coords).crosses;
    crossKnown.set(i, zone.crosses);
  }
  return zone.crosses;
}

function fillStatic() {
  const legend = $('legend');
  for (const item of facts.legend) {
    const li = document.createElement('li');
    const swatch = document.createElement('span');
    swatch.className = 'swatch';
    swatch.style.background = item.stripes
      ? `repeating-linear-gradient(45deg, ${rgb(facts.colours.blueZone)} 0 3px, ${rgb(facts.colours.orangeZone)} 3px 6px)`
      : rgb(item.colour);
    li.append(swatch, item.text);
    legend.append(li);
  }
  for (const select of [$('new-rule'), $('zone-rule')]) {
    for (const rule of facts.rules) {
      const option = document.createElement('option');
      option.value = rule.name;
      option.textContent = select.id === 'zone-rule' ? `${rule.name}: ${rule.description}` : rule.name;
      select.append(option);
    }
  }
  $('pic-width').max = facts.limits.width;
  $('pic-height').max = facts.limits.height;
  $('map-name').textContent = facts.maps.join(' · ');
}

function listItem(i) {
  const zone = zoneAt(i);
  const li = document.createElement('li');
  li.textContent = `${zone.name ? zone.name + ': ' : ''}${zone.rule}, ${shapes[zone.shape].describe(zone.coords)}`;
  li.title = li.textContent;
  if (isSelected(i)) li.className = 'selected';
  li.onclick = (event) => (event.shiftKey ? toggleSelected(i) : select(i));
  return li;
}

// Fills the panel from the document. `which` (indices, or 'all' by default)
// says which zones changed: only their lines of the list and, when the
// selected zone is among them, its boxes are made again.
let shownZone = { index: -1, list: -1, cornersFrom: 0, marked: [] };
const CORNERS_SHOWN = 200;  // lines of a polygon's corners box
function showPanels(which = 'all') {
  const info = documentInfo();
  $('pic-width').value = info.width;
  $('pic-height').value = info.height;
  $('pic-scale').textContent = `a picture pixel covers ${(facts.maskWidth / info.width).toFixed(2)} by ${(facts.maskHeight / info.height).toFixed(2)} world units of the quarter`;
  if (document.activeElement !== $('file-name')) $('file-name').value = info.name;
  const list = $('zone-list');
  const all = which === 'all' || list.children.length !== info.count;
  if (all) {
    const items = [];
    for (let i = 0; i < info.count; ++i) items.push(listItem(i));
    list.replaceChildren(...items);
  } else {
    for (const i of which) if (i < info.count) list.children[i].replaceWith(listItem(i));
    // Another selection: the lines that were or are selected change their mark, the others stay.
    for (const i of new Set([...shownZone.marked, ...selectedList()])) if (i < info.count) list.children[i].className = isSelected(i) ? 'selected' : '';
  }
  shownZone.marked = selectedList();
  if (shownZone.list !== selection.index && selection.index >= 0 && list.children[selection.index]) list.children[selection.index].scrollIntoView({ block: 'nearest' });
  const reselected = shownZone.list !== selection.index;
  shownZone.list = selection.index;
  const zone = selection.index >= 0 && selection.index < info.count ? zoneAt(selection.index) : null;
  $('zone-none').hidden = !!zone;
  $('zone-fields').hidden = !zone;
  const many = selectedList().length;
  $('zone-many').hidden = many < 2;
  $('zone-many').textContent = `${many} zones selected: a rule chosen, a move, a turn or Delete acts on all of them; the boxes below are the last one's.`;
  $('undo').disabled = !history.undo.length;
  $('redo').disabled = !history.redo.length;
  if (!zone) { shownZone.index = -1; return; }
  const index = selection.index;
  // The boxes of a zone that did not change stay as they are (a 100,000-corner text box costs).
  // During a drag they are filled once, when it ends.
  if (!all && !reselected && ((shownZone.index === index && !which.includes(index)) || history.group)) return;
  if (shownZone.index !== index) shownZone.cornersFrom = 0;
  shownZone.index = index;
  $('zone-name').value = zone.name;
  $('zone-name').dataset.index = index;
  $('zone-rule').value = zone.rule;
  $('zone-rule').dataset.index = index;
  $('zone-fold').hidden = !zone.foldWarning;
  $('zone-fold').textContent = zone.foldWarning;
  const coords = $('zone-coords');
  coords.replaceChildren();
  const tool = shapes[zone.shape];
  if (tool.boxes) {
    tool.boxes.forEach((label, k) => {
      const l = document.createElement('label');
      l.textContent = label + ' ';
      const input = document.createElement('input');
      input.type = 'number';
      input.step = 'any';
      input.value = zone.coords[k];
      // The box belongs to the zone it shows, whatever is selected when it changes.
      input.onchange = () => {
        const value = Number(input.value);
        const now = zoneAt(index);
        if (!now || !Number.isFinite(value) || input.value === '') { refused('not a number'); return; }
        const next = Array.from(now.coords);
        next[k] = value;
        edit({ kind: 'shape', index, shape: now.shape, coords: next });
      };
      l.append(input);
      coords.append(l);
    });
  } else {
    // A long polygon's corners a page at a time: the box never holds more
    // than CORNERS_SHOWN lines, and its edit replaces those corners only.
    const corners = zone.coords.length / 2;
    let from = Math.min(shownZone.cornersFrom || 0, Math.max(0, corners - 1));
    const l = document.createElement('label');
    const area = document.createElement('textarea');
    area.id = 'zone-points';
    const pager = document.createElement('div');
    pager.className = 'page';
    const showPage = () => {
      const now = zoneAt(index);
      const total = now.coords.length / 2;
      from = Math.max(0, Math.min(from, total - 1));
      shownZone.cornersFrom = from;
      const to = Math.min(total, from + CORNERS_SHOWN);
      l.textContent = total > CORNERS_SHOWN ? `corners ${from + 1} to ${to} of ${total}, one "x, y" a line` : 'corners, one "x, y" a line';
      area.value = tool.toText(now.coords.subarray(2 * from, 2 * to));
      area.dataset.from = from;
      area.dataset.to = to;
      l.append(area);
      pager.hidden = total <= CORNERS_SHOWN;
    };
    const step = (by) => () => { from += by; showPage(); };
    const back = document.createElement('button'), next = document.createElement('button');
    back.textContent = '◀ earlier';
    next.textContent = 'later ▶';
    back.onclick = step(-CORNERS_SHOWN);
    next.onclick = step(CORNERS_SHOWN);
    pager.append(back, next);
    area.onchange = () => {
      const part = tool.fromText(area.value);
      if (!part) { refused('each line needs "x, y" numbers'); return; }
      const now = Array.from(zoneAt(index).coords);
      now.splice(2 * Number(area.dataset.from), 2 * (Number(area.dataset.to) - Number(area.dataset.from)), ...part);
      edit({ kind: 'shape', index, shape: 'polygon', coords: now });
    };
    showPage();
    coords.append(l, pager);
  }
}

// An edit from a box or a gesture: refused ones leave the document and the
// boxes as they were, and say why in the module's words.
function edit(change) {
  const error = apply(change);
  if (error) refused(error);
  return !error;
}
function refused(why) {
  message(`Not changed: ${why}`);
  showPanels();
}

function select(index) {
  selection.index = index;
  selection.many.clear();
  if (index >= 0) selection.many.add(index);
  paintOverlay();
  showPanels([]);
}
function toggleSelected(index) {
  if (isSelected(index)) {
    selection.many.delete(index);
    if (selection.index === index) selection.index = selection.many.size ? [...selection.many][0] : -1;
  } else {
    selection.many.add(index);
    selection.index = index;
  }
  paintOverlay();
  showPanels([]);
}

// The problems that build and check would report, from the module. The
// survey makes the whole picture and the working raster, which takes a while
// at full size: a worker runs it on the same module, so drawing never waits.
let problemsTimer = 0, surveyAsked = 0, surveyWorker = null;
function startSurveyWorker() {
  try {
    const source = document.getElementById('fendrake-module').textContent + `
      const ready = createFendrakeModule();
      onmessage = async (event) => {
        const module = await ready;
        const result = module.survey(event.data.text, event.data.name);
        postMessage({ id: event.data.id, error: result.error, json: result.json });
      };`;
    surveyWorker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
    surveyWorker.onmessage = (event) => { if (event.data.id === surveyAsked) showProblems(event.data); };
    surveyWorker.onerror = () => { surveyWorker = null; };
  } catch (e) {
    surveyWorker = null;  // a browser that refuses workers here: the survey runs on the page
  }
}
function scheduleProblems() {
  clearTimeout(problemsTimer);
  if (maskShown()) { ++surveyAsked; showMaskReport(); return; }
  $('problems').replaceChildren(item('checking…', ''));
  problemsTimer = setTimeout(() => {
    const text = module.text(), name = documentInfo().name;
    ++surveyAsked;
    if (surveyWorker) surveyWorker.postMessage({ id: surveyAsked, text, name });
    else showProblems(module.survey(text, name));
  }, 250);
}
function item(text, kind) { const li = document.createElement('li'); li.textContent = text; li.className = kind; return li; }
function showProblems(result) {
  if (result.error !== undefined && result.error !== null) { $('problems').replaceChildren(item(result.error, 'error')); return; }
  const survey = JSON.parse(result.json);
  const items = survey.listed.map((p) => item(p.text + (p.advice ? ` (${p.advice})` : ''), p.severity));
  items.push(item(`check: ${survey.zoneCount} zone${survey.zoneCount === 1 ? '' : 's'} in the built mask`, ''));
  $('problems').replaceChildren(...items);
}
