// The plant drawn in SVG from the decoded plant message: six doser cards, the transport (the
// collecting conveyor, the skip, the charge and loading conveyors, bunker No. 2 and the
// intermediate bunker) and the two furnaces. Built once; a message changes only the
// attributes and texts whose values differ from what is shown.
(() => {
'use strict';

const SVG = 'http://www.w3.org/2000/svg';
const LAMP_OFF = '#C0C0C0';
const LAMP_STATE = '#00FF00';
const LAMP_FAULT = '#FF0000';
const CHARGE = '#613030';
const RUNNING = '#00A000';
const STOPPED = '#808080';
// The dosers left to right as the mimic shows them.
const DOSER_ORDER = [6, 5, 4, 3, 2, 1];

function el(tag, attrs, parent, text) {
  const node = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, v);
  if (text !== undefined) node.textContent = text;
  if (parent) parent.appendChild(node);
  return node;
}

// Writes only what changed: a wall screen runs for days, and an unchanged attribute costs
// neither style nor layout work.
function setAttr(node, name, value) {
  const v = String(value);
  if (node.getAttribute(name) !== v) node.setAttribute(name, v);
}
function setText(node, value) {
  const v = String(value);
  if (node.textContent !== v) node.textContent = v;
}
function show(node, visible) {
  setAttr(node, 'visibility', visible ? 'visible' : 'hidden');
}

function svgBlock(parent, width, height, className) {
  return el('svg', { viewBox: `0 0 ${width} ${height}`, class: className, role: 'img' }, parent);
}

function caption(parent, x, y, text, size = 14, anchor = 'start') {
  return el('text', { x, y, 'font-size': size, 'text-anchor': anchor, class: 'caption' }, parent, text);
}
function value(parent, x, y, size = 18, anchor = 'end') {
  return el('text', { x, y, 'font-size': size, 'text-anchor': anchor, class: 'value' }, parent, '');
}
function lamp(parent, cx, cy, r, title) {
  const c = el('circle', { cx, cy, r, fill: LAMP_OFF, stroke: '#808080', 'stroke-width': 1.5 }, parent);
  el('title', {}, c, title);
  return c;
}
// A rectangle that fills from the bottom: `bottom` and `height` in the block's units.
function level(rect, bottom, height, fraction) {
  const h = Math.max(0, Math.min(1, fraction)) * height;
  setAttr(rect, 'y', (bottom - h).toFixed(1));
  setAttr(rect, 'height', h.toFixed(1));
}

function buildDoser(parent, number, t) {
  const svg = svgBlock(parent, 120, 310, 'doser');
  svg.dataset.doser = number;
  el('text', { x: 60, y: 24, 'font-size': 24, 'text-anchor': 'middle', class: 'doser-number' }, svg,
     String(number));
  const d = { svg };
  d.mode = value(svg, 60, 46, 16, 'middle');
  d.mode.dataset.field = 'mode';
  caption(svg, 6, 68, t.setpoint, 13);
  d.setpoint = value(svg, 114, 68);
  d.setpoint.dataset.field = 'setpoint';
  caption(svg, 6, 88, t.corrected, 13);
  d.corrected = value(svg, 114, 88);
  d.corrected.dataset.field = 'correctedSetpoint';
  caption(svg, 6, 108, t.weight, 13);
  d.weight = value(svg, 114, 108, 20);
  d.weight.dataset.field = 'weight';
  // The weigh hopper: the setpoint at 100 of its 120 units, so an overshoot shows.
  el('rect', { x: 25, y: 118, width: 70, height: 120, fill: '#FFFFFF', stroke: '#404040', 'stroke-width': 2 }, svg);
  d.fill = el('rect', { x: 26, y: 237, width: 68, height: 0, fill: LAMP_OFF }, svg);
  el('line', { x1: 22, y1: 138, x2: 98, y2: 138, stroke: '#404040', 'stroke-width': 1.5,
               'stroke-dasharray': '5 3' }, svg);
  d.material = el('text', { x: 60, y: 230, 'font-size': 16, 'text-anchor': 'middle', class: 'material' }, svg, '');
  d.material.dataset.field = 'material';
  el('polygon', { points: '25,238 95,238 70,256 50,256', fill: '#A0A0A0', stroke: '#404040', 'stroke-width': 1.5 }, svg);
  d.gateOpen = el('polygon', { points: '56,258 64,258 64,266 71,266 60,279 49,266 56,266', fill: LAMP_OFF }, svg);
  d.gateClosed = el('rect', { x: 44, y: 259, width: 32, height: 5, fill: LAMP_FAULT }, svg);
  d.gateOpen.dataset.field = 'gateOpen';
  d.dosing = lamp(svg, 30, 295, 9, t.dosing);
  d.dosing.dataset.field = 'dosing';
  d.loadCell = lamp(svg, 90, 295, 9, t.loadCell);
  d.loadCell.dataset.field = 'loadCellFault';
  return d;
}

function updateDoser(d, s, t, colour) {
  const c = colour(s.material);
  setText(d.mode, t.modes[s.mode] ?? '');
  setText(d.setpoint, s.setpoint);
  setText(d.corrected, s.correctedSetpoint);
  setText(d.weight, s.weight);
  setText(d.material, s.material);
  setAttr(d.fill, 'fill', c);
  setAttr(d.gateOpen, 'fill', c);
  // The bin shows the weight against the setpoint; without a setpoint, against the full bin.
  const full = s.setpoint > 0 ? s.setpoint * 1.2 : 1;
  level(d.fill, 237, 118, s.setpoint > 0 ? s.weight / full : 0);
  show(d.gateOpen, s.gateOpen);
  show(d.gateClosed, !s.gateOpen);
  setAttr(d.gateOpen, 'data-value', s.gateOpen);
  setAttr(d.dosing, 'fill', s.dosing ? LAMP_STATE : LAMP_OFF);
  setAttr(d.dosing, 'data-value', s.dosing);
  setAttr(d.loadCell, 'fill', s.loadCellFault ? LAMP_FAULT : LAMP_OFF);
  setAttr(d.loadCell, 'data-value', s.loadCellFault);
}

// A caption of one or two lines ("\n" between them), the first line's baseline at y.
function lines(parent, x, y, text, size, anchor) {
  const node = el('text', { x, y, 'font-size': size, 'text-anchor': anchor, class: 'caption' }, parent);
  text.split('\n').forEach((line, i) => el('tspan', { x, dy: i ? size * 1.15 : 0 }, node, line));
  return node;
}
function conveyor(parent, x1, y, x2) {
  return el('line', { x1, y1: y, x2, y2: y, 'stroke-width': 9, stroke: STOPPED, 'stroke-linecap': 'round' }, parent);
}
function arrowHead(parent, x, y, direction) {
  // direction 1: pointing right, -1: pointing left
  const p = `${x},${y - 11} ${x + 16 * direction},${y} ${x},${y + 11}`;
  return el('polygon', { points: p, fill: RUNNING }, parent);
}
function bunker(parent, x, y, w, h) {
  el('rect', { x, y, width: w, height: h, fill: '#FFFFFF', stroke: '#404040', 'stroke-width': 2 }, parent);
  const fill = el('rect', { x: x + 1, y: y + h - 1, width: w - 2, height: 0, fill: CHARGE }, parent);
  const text = el('text', { x: x + w / 2, y: y + h / 2 + 7, 'font-size': 20, 'text-anchor': 'middle', class: 'level' }, parent, '');
  return { fill, text, bottom: y + h - 1, height: h - 2 };
}

// Narrow enough to stay legible on a phone in portrait: the skip top right, its state top
// left, the conveyors and bunkers below.
function buildTransport(parent, t) {
  const svg = svgBlock(parent, 440, 312, 'transport');
  const r = { svg };
  caption(svg, 10, 24, t.skip, 18).classList.add('strong');
  r.skipMode = value(svg, 200, 24, 16);
  r.skipDown = lamp(svg, 18, 46, 8, t.skipDown);
  caption(svg, 31, 51, t.skipDown, 14);
  r.skipUp = lamp(svg, 110, 46, 8, t.skipUp);
  caption(svg, 123, 51, t.skipUp, 14);
  r.skipFault = lamp(svg, 18, 70, 8, t.skipFault);
  caption(svg, 31, 75, t.skipFault, 14);
  r.skipTimes = value(svg, 110, 75, 15, 'start');
  // The incline from the collecting conveyor's end up to the receiving bunker; the car
  // stands at one of four positions, bottom to top.
  el('line', { x1: 232, y1: 132, x2: 404, y2: 20, stroke: '#404040', 'stroke-width': 4 }, svg);
  r.skipCar = el('rect', { x: -18, y: -13, width: 36, height: 26, rx: 3, fill: CHARGE, stroke: '#202020', 'stroke-width': 1.5 }, svg);
  caption(svg, 10, 108, t.collecting, 14);
  r.collecting = conveyor(svg, 10, 124, 210);
  r.collectingArrow = arrowHead(svg, 216, 124, 1);
  // The charge conveyor runs left into bunker No. 2, or right on to bunker No. 1 and
  // furnace 1; the loading conveyor takes bunker No. 2 to the intermediate bunker.
  caption(svg, 200, 178, t.chargeConveyor, 14);
  r.charge = conveyor(svg, 152, 192, 408);
  r.chargeLeft = arrowHead(svg, 144, 192, -1);
  r.chargeRight = arrowHead(svg, 416, 192, 1);
  r.bunker2 = bunker(svg, 96, 206, 80, 60);
  lines(svg, 136, 286, t.bunker2, 14, 'middle');
  r.loading = conveyor(svg, 186, 236, 290);
  r.loadingArrow = arrowHead(svg, 296, 236, 1);
  lines(svg, 240, 262, t.loading, 13, 'middle');
  r.intermediate = bunker(svg, 320, 206, 80, 60);
  lines(svg, 360, 286, t.intermediate, 14, 'middle');
  return r;
}

function running(belt, arrow, on) {
  setAttr(belt, 'stroke', on ? RUNNING : STOPPED);
  show(arrow, on);
}

function updateTransport(r, p, t) {
  running(r.collecting, r.collectingArrow, p.conveyors.collecting);
  const pos = p.skip.position;
  show(r.skipCar, pos >= 1 && pos <= 4);
  if (pos >= 1 && pos <= 4) {
    const f = (pos - 1) / 3;
    const x = 250 + f * (384 - 250), y = 120 - f * (120 - 33);
    setAttr(r.skipCar, 'transform', `translate(${x.toFixed(1)} ${y.toFixed(1)}) rotate(-33)`);
  }
  setAttr(r.skipCar, 'data-position', pos);
  setText(r.skipMode, t.modes[p.skip.mode] ?? '');
  setAttr(r.skipDown, 'fill', p.skip.down ? LAMP_STATE : LAMP_OFF);
  setAttr(r.skipUp, 'fill', p.skip.up ? LAMP_STATE : LAMP_OFF);
  setAttr(r.skipFault, 'fill', p.skip.fault ? LAMP_FAULT : LAMP_OFF);
  setText(r.skipTimes, `↑ ${p.skip.upTime} ${t.seconds}   ↓ ${p.skip.downTime} ${t.seconds}`);
  const toBunker1 = p.conveyors.chargeToBunker1, toBunker2 = p.conveyors.chargeToBunker2;
  setAttr(r.charge, 'stroke', toBunker1 || toBunker2 ? RUNNING : STOPPED);
  show(r.chargeLeft, toBunker2);
  show(r.chargeRight, toBunker1);
  running(r.loading, r.loadingArrow, p.conveyors.loading);
  for (const [b, v] of [[r.bunker2, p.bunkers.bunker2Level], [r.intermediate, p.bunkers.intermediateLevel]]) {
    level(b.fill, b.bottom, b.height, v / 100);
    setText(b.text, `${v} %`);
  }
}

function buildFurnace(parent, number, section, t) {
  const svg = svgBlock(parent, 300, 250, 'furnace');
  svg.dataset.furnace = number;
  const f = { svg, positions: number === 1 ? 8 : 6 };
  el('text', { x: 10, y: 28, 'font-size': 22, class: 'strong' }, svg, t.furnace(number));
  f.section = value(svg, 290, 28, 16);
  f.sectionName = section;
  caption(svg, 10, 60, t.batches, 16);
  f.batches = value(svg, 290, 60, 22);
  f.bunkers = [];
  for (let i = 0; i < 8; ++i) {
    const x = 10 + i * 35;
    f.bunkers.push(el('rect', { x, y: 76, width: 30, height: 30, fill: '#FFFFFF', stroke: '#404040', 'stroke-width': 1.5 }, svg));
    el('text', { x: x + 15, y: 124, 'font-size': 13, 'text-anchor': 'middle', class: 'caption' }, svg, String(i + 1));
  }
  caption(svg, 10, 152, t.cart, 16);
  f.cartText = value(svg, 290, 152, 18);
  el('line', { x1: 14, y1: 178, x2: 286, y2: 178, stroke: '#808080', 'stroke-width': 3 }, svg);
  f.cart = el('rect', { x: 0, y: 164, width: 30, height: 22, rx: 3, fill: CHARGE, stroke: '#202020' }, svg);
  caption(svg, 10, 214, t.unload, 16);
  f.unload = value(svg, 290, 214, 16);
  f.faults = el('text', { x: 10, y: 240, 'font-size': 16, class: 'fault' }, svg, '');
  return f;
}

function updateFurnace(f, s, sectionMode, t) {
  setText(f.section, `${f.sectionName} ${t.modes[sectionMode] ?? ''}`.trim());
  setText(f.batches, `${s.batchesDone} / ${s.batchesSet}`);
  s.bunkersFilled.forEach((filled, i) => setAttr(f.bunkers[i], 'fill', filled ? CHARGE : '#FFFFFF'));
  const pos = Math.max(0, Math.min(f.positions, s.cartPositionSet));
  setText(f.cartText, s.cartPositionSet);
  setAttr(f.cart, 'x', (14 + pos * (242 / f.positions)).toFixed(1));
  setText(f.unload, t.modes[s.unloadMode] ?? '');
  const faults = [s.cartFault ? t.cartFault : '', s.cartGateFault ? t.cartGateFault : ''].filter(Boolean);
  setText(f.faults, faults.join(', '));
}

class Schematic {
  // `root` holds three containers: .dosers, .transport-block and .furnaces; `colour(code)` gives
  // a material's colour.
  constructor(root, t, colour) {
    this.t = t;
    this.colour = colour;
    this.dosers = new Map();
    const doserBox = root.querySelector('.dosers');
    for (const n of DOSER_ORDER) this.dosers.set(n, buildDoser(doserBox, n, t));
    this.transport = buildTransport(root.querySelector('.transport-block'), t);
    const furnaceBox = root.querySelector('.furnaces');
    // furnace 2 stands left, as on the mimic
    this.furnace2 = buildFurnace(furnaceBox, 2, t.section2, t);
    this.furnace1 = buildFurnace(furnaceBox, 1, t.section1, t);
  }

  update(p) {
    for (const s of p.dosers) {
      const d = this.dosers.get(s.doser);
      if (d) updateDoser(d, s, this.t, this.colour);
    }
    updateTransport(this.transport, p, this.t);
    updateFurnace(this.furnace1, p.furnace1, p.section1Mode, this.t);
    updateFurnace(this.furnace2, p.furnace2, p.section2Mode, this.t);
  }
}

const web = (window.KorvelWeb = window.KorvelWeb || {});
web.Schematic = Schematic;
})();
