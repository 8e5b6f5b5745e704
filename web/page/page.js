// The page: each log's reading, kept up to date from the server's event
// stream, and its chart, whose data the server cuts to the chart's width.
'use strict';

const DAY = 24 * 60 * 60;
const SPANS = { day: DAY, week: 7 * DAY };
// Redraws of a chart that follows the log's end, at most this often.
const FOLLOW_REDRAW_MS = 1000;

const views = [];     // per log: its elements, chart and span
let clockOffset = 0;  // the server's clock minus this one, in seconds
let staleAfter = 31.5;

function ageText(seconds) {
  if (seconds < 60) return Math.max(0, Math.round(seconds)) + ' s ago';
  if (seconds < 3600) return Math.floor(seconds / 60) + ' min ago';
  if (seconds < DAY) return Math.floor(seconds / 3600) + ' h ago';
  const days = Math.floor(seconds / DAY);
  return days + (days === 1 ? ' day ago' : ' days ago');
}

function serverNow() {
  return Date.now() / 1000 + clockOffset;
}

function makeView(index) {
  const section = document.getElementById('log-template').content.firstElementChild.cloneNode(true);
  section.dataset.log = index;
  document.getElementById('logs').appendChild(section);
  const view = {
    index: index,
    section: section,
    name: section.querySelector('.name'),
    error: section.querySelector('.error'),
    value: section.querySelector('.value'),
    when: section.querySelector('.when'),
    today: section.querySelector('.today'),
    problem: section.querySelector('.problem'),
    chartDiv: section.querySelector('.chart'),
    legend: section.querySelector('.legend'),
    graph: null,
    span: 'all',       // 'all', 'day', 'week' or 'zoom'
    window: null,      // [from, to] in seconds when zoomed
    status: null,
    lastDrawn: 0,
    pending: null,
    request: 0,
  };
  section.querySelectorAll('.spans button').forEach(function (button) {
    button.addEventListener('click', function () { choose(view, button.dataset.span); });
  });
  views.push(view);
  return view;
}

function choose(view, span) {
  view.span = span;
  view.window = null;
  view.section.querySelectorAll('.spans button').forEach(function (button) {
    button.classList.toggle('chosen', button.dataset.span === span);
  });
  loadChart(view);
}

function spanOf(view) {
  const last = view.status && view.status.last ? view.status.last.time : null;
  if (view.span === 'zoom' && view.window) return view.window;
  if (SPANS[view.span] && last !== null) return [last - SPANS[view.span], last];
  return null;  // the whole log
}

function rowsOf(data) {
  // Columns of readings and of averages, each [time, min, mean, max, gap],
  // into one table; NaN breaks a line where the logger stopped.
  const rows = [];
  const gap = [NaN, NaN, NaN];
  data.readings.forEach(function (c) {
    if (c[4]) rows.push([new Date(c[0] * 1000 - 1), gap, null]);
    rows.push([new Date(c[0] * 1000), [c[1], c[2], c[3]], null]);
  });
  data.averages.forEach(function (c) {
    if (c[4]) rows.push([new Date(c[0] * 1000 - 1), null, gap]);
    // The averages as a line: their band within a column is no news.
    rows.push([new Date(c[0] * 1000), null, [c[2], c[2], c[2]]]);
  });
  rows.sort(function (a, b) { return a[0] - b[0]; });
  return rows;
}

function loadChart(view) {
  if (!view.status || view.status.error || !view.status.last) return;
  const span = spanOf(view);
  const points = Math.max(50, Math.min(4000, Math.round(view.chartDiv.clientWidth || 600)));
  let url = '/api/chart?log=' + view.index + '&points=' + points;
  if (span) url += '&from=' + Math.floor(span[0]) + '&to=' + Math.ceil(span[1]);
  const request = ++view.request;
  fetch(url).then(function (response) {
    if (!response.ok) throw new Error(response.status);
    return response.json();
  }).then(function (data) {
    if (request !== view.request) return;  // a later one is on its way
    draw(view, data, span);
  }).catch(function () {
    view.legend.textContent = 'The chart could not be loaded.';
  });
}

function draw(view, data, span) {
  const rows = rowsOf(data);
  if (rows.length === 0) return;
  const window = span ? [span[0] * 1000, span[1] * 1000] : null;
  view.lastDrawn = Date.now();
  if (view.graph) {
    view.graph.updateOptions({ file: rows, dateWindow: window });
    return;
  }
  view.graph = new Dygraph(view.chartDiv, rows, {
    labels: ['Time', 'Readings', 'Averages'],
    customBars: true,
    connectSeparatedPoints: true,
    colors: ['#1d4e89', '#d35400'],
    fillAlpha: 0.3,
    strokeWidth: 1.5,
    ylabel: '°C',
    labelsDiv: view.legend,
    labelsSeparateLines: false,
    legend: 'always',
    dateWindow: window,
    axes: { y: { axisLabelWidth: 36 } },
    zoomCallback: function (minDate, maxDate) { zoomed(view, minDate, maxDate); },
  });
}

function zoomed(view, minDate, maxDate) {
  // A double click zooms out: back to the span chosen before.
  if (view.graph && !view.graph.isZoomed('x')) {
    choose(view, view.span === 'zoom' ? 'all' : view.span);
    return;
  }
  view.span = 'zoom';
  view.window = [minDate / 1000, maxDate / 1000];
  view.section.querySelectorAll('.spans button').forEach(function (button) {
    button.classList.remove('chosen');
  });
  loadChart(view);
}

function showReading(view) {
  const status = view.status;
  view.name.textContent = status.name;
  view.error.hidden = !status.error;
  view.error.textContent = status.error ? status.error : '';
  // A log that cannot be read shows only why.
  ['.now', '.spans', '.chart', '.legend'].forEach(function (selector) {
    view.section.querySelector(selector).hidden = !!status.error;
  });
  view.problem.hidden = !status.problem;
  view.problem.textContent = status.problem ? 'Bad line: ' + status.problem : '';
  if (!status.last) {
    view.value.textContent = '–';
    view.when.textContent = status.error ? '' : 'No reading yet.';
    view.today.textContent = '';
    view.section.classList.remove('stale');
    return;
  }
  const age = serverNow() - status.last.time;
  view.value.textContent = status.last.celsius;
  view.when.textContent = status.last.clock + ', ' + ageText(age);
  view.section.classList.toggle('stale', age > staleAfter);
  view.today.textContent = status.today
    ? 'Today: min ' + status.today.min + ' °C, max ' + status.today.max + ' °C'
    : 'No reading today.';
}

function follows(view) {
  return view.span !== 'zoom';
}

function update(status) {
  clockOffset = status.now - Date.now() / 1000;
  staleAfter = status.staleAfter;
  status.logs.forEach(function (logStatus, index) {
    const view = views[index] || makeView(index);
    const before = view.status;
    view.status = logStatus;
    showReading(view);
    const grew = !before || !before.last || !logStatus.last || before.last.time !== logStatus.last.time
      || before.readings !== logStatus.readings || before.error !== logStatus.error;
    if (!view.graph || (grew && follows(view))) {
      clearTimeout(view.pending);
      const wait = Math.max(0, FOLLOW_REDRAW_MS - (Date.now() - view.lastDrawn));
      view.pending = setTimeout(function () { loadChart(view); }, view.graph ? wait : 0);
    }
  });
}

function start() {
  fetch('/api/status').then(function (response) { return response.json(); }).then(function (status) {
    update(status);
    views.forEach(function (view) { choose(view, 'all'); });
  });
  const events = new EventSource('/events');
  events.onmessage = function (message) { update(JSON.parse(message.data)); };
  setInterval(function () { views.forEach(function (view) { if (view.status) showReading(view); }); }, 1000);
}

document.addEventListener('DOMContentLoaded', start);
