// Reads one DWG drawing and prints what the preview draws as one JSON object
// on stdout: header extents and layout mode, layers, and every block with its
// entities. Shared by read-dwg.mjs and the startup snapshot, so that both
// print the same bytes.
'use strict';
const { readFileSync, writeSync } = require('node:fs');

// Fields the preview never reads; dropping them keeps the output small.
const dropped = new Set(['xdata', 'handle', 'ownerDictionaryHardId', 'ownerDictionarySoftId',
  'ownerBlockRecordSoftId', 'plotStyleHardId', 'materialObjectHardId', 'proxyEntity', 'transparency',
  'transparencyType', 'colorName', 'lineweight', 'lineTypeScale', 'shadowMode', 'proxyByte']);

// The reader package reads an image's clip boundary, which the file holds as
// 2D points, as 3D ones: each point takes the next one's x for its z, and the
// last third of the list is read from past its end (whatever the module's
// heap holds there, which changes with the process's arguments). The first
// two thirds of the numbers are the boundary.
function imageClipBoundary(points) {
  if (!Array.isArray(points) || !points.every(p => p && typeof p === 'object' && 'z' in p)) return points;
  const numbers = points.flatMap(p => [p.x, p.y, p.z]).slice(0, 2 * points.length);
  const boundary = [];
  for (let i = 0; i < numbers.length; i += 2) boundary.push({ x: numbers[i], y: numbers[i + 1] });
  return boundary;
}

function fail(message, code) {
  process.stderr.write(message + '\n');
  process.exit(code);
}

// `loadReader` gives the reader package's { LibreDwg, createModule };
// `wasmDir` is its folder of the WebAssembly module, ending in '/'.
async function printDrawing(file, wasmDir, loadReader) {
  if (!file) fail('usage: read-dwg.mjs <drawing.dwg>', 2);
  let bytes;
  try {
    bytes = readFileSync(file);
  } catch (e) {
    fail('cannot read ' + file + ': ' + e.message, 3);
  }
  // The module is large: its compile runs in the background while the
  // reader's script loads.
  const compiling = WebAssembly.compile(readFileSync(wasmDir + 'libredwg-web.wasm'));
  const { LibreDwg, createModule } = await loadReader();
  // The module writes diagnostics through console; keep stdout for the answer.
  console.log = console.info = console.warn = console.debug = (...a) => process.stderr.write(a.join(' ') + '\n');
  const lib = LibreDwg.createByWasmInstance(await createModule({
    locateFile: name => wasmDir + name,
    instantiateWasm: (imports, receive) =>
      compiling.then(module => WebAssembly.instantiate(module, imports).then(instance => receive(instance, module))),
  }));
  // Read through the module's file system so that the error code is seen:
  // codes from 128 up are critical, lower ones are warnings.
  const wasm = lib.wasmInstance;
  const name = 'drawing.dwg';
  wasm.FS.writeFile(name, new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength));
  const result = wasm.dwg_read_file(name);
  wasm.FS.unlink(name);
  if (!result || result.error >= 128 || !result.data)
    fail('the drawing could not be read (error ' + (result ? result.error : '?') + ')', 4);
  const data = result.data;
  const db = lib.convert(data);
  const h = db.header || {};
  const layers = ((db.tables && db.tables.LAYER && db.tables.LAYER.entries) || []).map(l => ({
    name: l.name, colorIndex: l.colorIndex, color: l.color, off: !!l.off, frozen: !!l.frozen,
  }));
  const blocks = ((db.tables && db.tables.BLOCK_RECORD && db.tables.BLOCK_RECORD.entries) || []).map(b => ({
    name: b.name, basePoint: b.basePoint, layout: b.layout, entities: b.entities || [],
  }));
  const out = {
    version: h.ACADVER, extmin: h.EXTMIN, extmax: h.EXTMAX, pextmin: h.PEXTMIN, pextmax: h.PEXTMAX,
    tilemode: h.TILEMODE, layers, blocks,
  };
  const text = JSON.stringify(out, function (k, v) {
    if (dropped.has(k)) return undefined;
    if (k === 'clippingBoundaryPath' && this.type === 'IMAGE') return imageClipBoundary(v);
    if (typeof v === 'bigint') return Number(v);
    return v;
  });
  // One synchronous write: the process may end right after. The drawing's
  // memory is not freed: the process ends here.
  const buf = Buffer.from(text, 'utf8');
  let off = 0;
  while (off < buf.length) off += writeSync(1, buf, off, buf.length - off);
}

function run(file, wasmDir, loadReader) {
  printDrawing(file, wasmDir, loadReader).catch(e =>
    fail('reader failed: ' + (e && e.message ? e.message : String(e)), 5));
}

module.exports = { run };
