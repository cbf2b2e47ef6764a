// SPDX-License-Identifier: MIT
// Turns a trace of one cycle (linepattern --port sim --trace) into a
// WaveDrom timing diagram: one step per register write that changes a
// line, a gap for each pause, and the device's outputs once each frame
// is in.
//   node vcd_to_wavedrom.js TRACE.vcd > cycle.json
'use strict';
const fs = require('fs');

const text = fs.readFileSync(process.argv[2], 'utf8');
const names = {};  // identifier -> name
const values = {}; // name -> '0' '1' 'x'
const steps = [];
let time = null;
let lastChange = null;
let inDefinitions = true;

function snapshot(at) {
  let q = '';
  for (let bit = 15; bit >= 0; --bit) q += values['Q' + bit] || 'x';
  steps.push({ at, txd: values.TXD, dtr: values.DTR, rts: values.RTS, q });
}

for (const line of text.split('\n')) {
  const words = line.trim().split(/\s+/);
  if (inDefinitions) {
    if (words[0] === '$var') names[words[3]] = words[4];
    if (words[0] === '$enddefinitions') inDefinitions = false;
    continue;
  }
  if (words[0].startsWith('#')) {
    if (time !== null && time > 0) snapshot(time);
    time = Number(words[0].slice(1));
    continue;
  }
  const change = words[0];
  if (/^[01xz][!-~]$/.test(change) && names[change[1]]) values[names[change[1]]] = change[0];
}
// The last timestamp only marks the end of the run.

const pause = 20e6;  // a rest of DTR longer than 20 ms is a pause

// The steps of each frame, cut at the pauses; what comes after the last
// pause (the release of the break) goes with the last frame.
const frames = [[]];
for (let i = 0; i < steps.length; ++i) {
  if (i > 0 && steps[i].at - steps[i - 1].at > pause) frames.push([]);
  frames[frames.length - 1].push(steps[i]);
}
let tail = [];
if (frames.length > 4) tail = frames.pop();

function wave(frameSteps, before, lane) {
  let out = '';
  let last = before ? before[lane] : null;
  for (const step of frameSteps) {
    out += last !== null && last === step[lane] ? '.' : step[lane];
    last = step[lane];
  }
  return out;
}

const groups = [];
let before = null;
frames.forEach((frameSteps, index) => {
  const shown = before ? [before, ...frameSteps] : frameSteps;
  const after = index === frames.length - 1 ? tail : [];
  const lanes = {};
  for (const lane of ['txd', 'dtr', 'rts']) {
    // Two steps of room before the pause, for the frame's value.
    lanes[lane] = wave(shown, null, lane) + '..|' + wave(after, frameSteps[frameSteps.length - 1], lane);
  }
  // The device's outputs: shifting during the frame, the frame's value
  // from its sixteenth rising edge on.
  let q = '';
  const data = ['shifting'];
  let edges = 0;
  shown.forEach((step, i) => {
    const rising = i > 0 && shown[i - 1].dtr === '0' && step.dtr === '1';
    if (rising) ++edges;
    if (i === 0) q += '=';
    else if (rising && edges === 16 && !step.q.includes('x')) {
      q += '=';
      data.push('0x' + parseInt(step.q, 2).toString(16).toUpperCase());
    } else q += '.';
  });
  q += '..|' + '.'.repeat(after.length);
  const label = 'frame ' + (index + 1);
  groups.push([label,
    { name: 'TxD', wave: lanes.txd },
    { name: 'DTR clock', wave: lanes.dtr },
    { name: 'RTS data', wave: lanes.rts },
    { name: 'Q15..Q0', wave: q, data }]);
  before = frameSteps[frameSteps.length - 1];
});

const diagram = {
  signal: groups,
  head: { text: 'One cycle of linepattern (simulated port, input ending with Escape)' },
  foot: { text: 'one step per line change; a pause of 0.1 s after each frame; TxD 0 is the break, released at the end' },
};
process.stdout.write(JSON.stringify(diagram, null, 1) + '\n');
