// The read-only web view of one station: it subscribes to the station's topics on the broker
// that served the page (MQTT over WebSockets, the same host and port) and shows what arrives.
// It publishes nothing and has no control that changes anything.
(() => {
'use strict';

const { texts, Schematic } = window.KorvelWeb;

const params = new URLSearchParams(location.search);
const prefix = params.get('prefix') || 'korvel';
const language = params.get('lang') === 'en' ? 'en' : 'ru';
const t = texts(language);
// Plant data older than this is shown greyed, with "no data".
const STALE_MS = 5000;
const EVENTS_KEPT = 30;
// Reconnection backs off from 1 s, doubling, to at most 5 s: a wall screen comes back soon
// after its broker does, and a broker that stays away is asked once every 5 s.
const FIRST_RETRY_MS = 1000;
const LAST_RETRY_MS = 5000;
const ALARM_COLOURS = { 'active-unack': '#FF0000', 'cleared-unack': '#800000', 'active-ack': '#000000' };
const RED_EVENTS = new Set(['alarm', 'fault', 'write failure']);

const $ = (id) => document.getElementById(id);

// What the page knows; the test and the cost measurement read it as window.korvel.
const state = {
  broker: false,
  plantAt: 0, // performance.now() of the newest plant data, 0 before any
  stats: { plantMessages: 0, plantMs: 0, plantMaxMs: 0 },
};
window.korvel = state;

async function loadJson(name, fallback) {
  try {
    const r = await fetch(name, { cache: 'no-store' });
    return r.ok ? await r.json() : fallback;
  } catch {
    return fallback;
  }
}

// The station's local wall-clock time of an ISO 8601 moment ("…T23:14:26.412+03:00"), as the
// station's operators read it, whatever the viewer's time zone.
const clock = (iso) => (typeof iso === 'string' && iso.length >= 19 ? iso.substring(11, 19) : '');
const day = (date) => (date ? `${date.substring(8, 10)}.${date.substring(5, 7)}.${date.substring(0, 4)}` : '');

function setBadge(node, text, kind) {
  if (node.textContent !== text) node.textContent = text;
  if (node.dataset.kind !== kind) node.dataset.kind = kind;
}

function applyTexts() {
  document.documentElement.lang = language;
  document.title = `${t.title} — ${prefix}`;
  for (const node of document.querySelectorAll('[data-text]')) node.textContent = t[node.dataset.text];
  $('prefix').textContent = prefix;
}

function showStation(status) {
  state.status = status;
  const node = $('station');
  if (!state.broker || !status) setBadge(node, t.unknown, 'unknown');
  else if (status.state === 'online') setBadge(node, t.online, 'good');
  else setBadge(node, t.offline, 'bad');
  node.dataset.state = state.broker && status ? status.state : 'unknown';
  const version = status && status.version ? `korvel ${status.version}` : '';
  if ($('version').textContent !== version) $('version').textContent = version;
}

function showLink(link) {
  state.link = link;
  const node = $('link');
  if (!state.broker || !link) {
    setBadge(node, t.unknown, 'unknown');
    node.dataset.state = 'unknown';
    return;
  }
  const text = (t.link[link.state] || link.state) + (link.reason ? `: ${link.reason}` : '');
  setBadge(node, text, link.state === 'good' ? 'good' : link.state === 'open' ? 'unknown' : 'bad');
  node.dataset.state = link.state;
}

function showBroker(up) {
  state.broker = up;
  setBadge($('broker'), up ? t.brokerUp : t.brokerDown, up ? 'good' : 'bad');
  $('broker').dataset.state = up ? 'connected' : 'disconnected';
  showStation(state.status);
  showLink(state.link);
}

// Runs twice a second: how old the newest plant data is, and grey once it is older than 5 s.
function showAge() {
  const age = state.plantAt ? performance.now() - state.plantAt : Infinity;
  const stale = age > STALE_MS;
  const node = $('age');
  setBadge(node, stale ? t.noData : t.age(Math.floor(age / 1000)), stale ? 'stale' : 'good');
  const plant = $('plant');
  if (plant.classList.contains('stale') !== stale) plant.classList.toggle('stale', stale);
  document.body.dataset.stale = stale;
}

function plantMessage(schematic, payload, retained) {
  const start = performance.now();
  const p = JSON.parse(payload);
  schematic.update(p);
  $('banner-stop').hidden = !p.stop;
  $('banner-attention').hidden = !p.attention;
  $('plant').dataset.seq = p.seq;
  $('plant').dataset.run = p.run;
  // A retained message may be old: it is as fresh as the moment the station took it, never
  // fresher than its arrival.
  const now = performance.now();
  const takenAgo = retained ? Date.now() - Date.parse(p.time) : 0;
  state.plantAt = now - Math.max(0, Number.isFinite(takenAgo) ? takenAgo : Infinity);
  showAge();
  const spent = performance.now() - start;
  state.stats.plantMessages += 1;
  state.stats.plantMs += spent;
  state.stats.plantMaxMs = Math.max(state.stats.plantMaxMs, spent);
}

function row(cells, colour) {
  const tr = document.createElement('tr');
  for (const c of cells) {
    const td = document.createElement('td');
    if (c instanceof Node) td.appendChild(c);
    else td.textContent = c;
    tr.appendChild(td);
  }
  if (colour) tr.style.color = colour;
  return tr;
}

function showAlarms(list) {
  const body = $('alarm-rows');
  const alarms = [...(list.alarms || [])].sort((a, b) => (a.came < b.came ? 1 : a.came > b.came ? -1 : 0));
  const rows = alarms.map((a) => {
    const tr = row([clock(a.came), clock(a.cleared), a.text, t.states[a.state] || a.state], ALARM_COLOURS[a.state]);
    tr.dataset.id = a.id;
    tr.dataset.state = a.state;
    return tr;
  });
  body.replaceChildren(...rows);
  $('no-alarms').hidden = alarms.length > 0;
  $('alarms').dataset.count = alarms.length;
}

function showEvent(e) {
  const list = $('event-rows');
  const tr = row([clock(e.time), e.text], RED_EVENTS.has(e.kind) ? '#FF0000' : '');
  tr.dataset.kind = e.kind;
  if (e.id) tr.dataset.id = e.id;
  list.insertBefore(tr, list.firstChild);
  while (list.childElementCount > EVENTS_KEPT) list.lastElementChild.remove();
  $('no-events').hidden = true;
}

function showShift(s, colour) {
  $('shift-name').textContent = `${t.shiftNames[s.shift] || ''}, ${day(s.date)}`;
  const rows = (s.totals || []).map((total) => {
    const swatch = document.createElement('span');
    swatch.className = 'swatch';
    swatch.style.background = colour(total.material);
    const material = document.createElement('span');
    material.append(swatch, String(total.material).padStart(2, '0'));
    const tr = row([material, t.doseModes[total.mode] || total.mode, total.doses, total.weight]);
    tr.dataset.material = total.material;
    tr.dataset.mode = total.mode;
    return tr;
  });
  $('shift-rows').replaceChildren(...rows);
  $('shift-charges').textContent = s.charges ?? '';
  $('shift-error').textContent = s.error || '';
  $('no-doses').hidden = rows.length > 0 || Boolean(s.error);
}

async function main() {
  applyTexts();
  const [colours, viewer] = await Promise.all([
    loadJson('colours.json', { materials: [] }),
    loadJson('viewer.json', { user: 'viewer', password: '' }),
  ]);
  // A material code outside the table draws in black, as on the mimic.
  const colour = (code) => colours.materials[code] || '#000000';
  const schematic = new Schematic($('plant'), t, colour);
  showBroker(false);
  showAge();
  setInterval(showAge, 500);

  const topics = { status: 1, link: 1, plant: 0, alarms: 1, event: 1, shift: 1 };
  const url = `${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/mqtt`;
  const client = mqtt.connect(url, {
    clientId: `korvel-web-${Math.random().toString(16).slice(2, 10)}`,
    username: viewer.user,
    password: viewer.password,
    clean: true,
    resubscribe: false, // subscribed anew at every connection below
    keepalive: 10,
    connectTimeout: 5000,
    reconnectPeriod: FIRST_RETRY_MS,
  });
  client.on('connect', () => {
    client.options.reconnectPeriod = FIRST_RETRY_MS;
    showBroker(true);
    const filter = {};
    for (const [name, qos] of Object.entries(topics)) filter[`${prefix}/${name}`] = { qos };
    client.subscribe(filter);
  });
  client.on('reconnect', () => {
    client.options.reconnectPeriod = Math.min(client.options.reconnectPeriod * 2, LAST_RETRY_MS);
  });
  client.on('close', () => {
    if (state.broker) showBroker(false);
  });
  client.on('message', (topic, payload, packet) => {
    const name = topic.substring(prefix.length + 1);
    try {
      if (name === 'plant') return plantMessage(schematic, payload.toString(), packet.retain);
      const m = JSON.parse(payload.toString());
      if (name === 'status') showStation(m);
      else if (name === 'link') showLink(m);
      else if (name === 'alarms') showAlarms(m);
      else if (name === 'event') showEvent(m);
      else if (name === 'shift') showShift(m, colour);
    } catch (error) {
      console.warn(`${topic}: ${error}`);
    }
  });
  state.client = client;
}

main();
})();
