// Entry of the helper's startup snapshot (build-snapshot.sh): Node starts
// from a heap that already holds the reader package's JavaScript and
// drawing-json.cjs, compiled and run, instead of loading them as modules on
// every drawing. The WebAssembly module cannot be in a snapshot: it is
// compiled at each start, as in the plain start.
//
// A snapshot script may require only Node's own modules, so the package's two
// ES modules are evaluated here as functions, their import and export
// statements rewritten. Every rewrite must apply exactly as often as listed:
// a package that changed shape fails the build (and the helper then starts
// plainly) instead of making a snapshot that reads differently.
'use strict';
const { readFileSync } = require('node:fs');
const { dirname, join, resolve } = require('node:path');
const { pathToFileURL } = require('node:url');
const v8 = require('node:v8');

const packageDir = join(__dirname, 'node_modules', '@mlightcad', 'libredwg-web');

function rewrite(file, edits) {
  let text = readFileSync(file, 'utf8');
  for (const [from, to, count] of edits) {
    const parts = text.split(from);
    if (parts.length - 1 !== count)
      throw new Error(file + ': expected ' + count + ' of ' + JSON.stringify(from) + ', found ' + (parts.length - 1));
    text = parts.join(to);
  }
  return text;
}

// The Emscripten loader: import.meta.url is its own file's URL, and the one
// dynamic import is of Node's 'module' (for createRequire), taken when a
// module instance is made, that is after the snapshot has started.
const gluePath = join(packageDir, 'wasm', 'libredwg-web.js');
const glue = rewrite(gluePath, [
  ['import.meta.url', '__moduleUrl', 5],
  ['await import("module")', '__nodeModule()', 1],
  ['export default createModule;', 'return createModule;', 1],
]);
const createModule = new Function('__moduleUrl', '__nodeModule', glue)(
  pathToFileURL(gluePath).href, () => require('node:module'));

const dist = rewrite(join(packageDir, 'dist', 'libredwg-web.js'), [
  ['import createModule from "../wasm/libredwg-web.js";', '', 1],
  ['import { default as default2 } from "../wasm/libredwg-web.js";', 'const default2 = createModule;', 1],
  ['export {', 'return {', 1],
  ['default2 as createModule,', 'createModule: default2,', 1],
]);
const reader = new Function('createModule', dist)(createModule);

const module_ = { exports: {} };
new Function('module', 'exports', 'require', readFileSync(join(__dirname, 'drawing-json.cjs'), 'utf8'))(
  module_, module_.exports, require);
const drawingJson = module_.exports;

// The WebAssembly module is taken from beside the snapshot as it is started
// (--snapshot-blob=PATH), so that a moved helper folder keeps working.
v8.startupSnapshot.setDeserializeMainFunction(() => {
  const blob = process.execArgv.find(a => a.startsWith('--snapshot-blob='));
  const helperDir = blob ? dirname(resolve(blob.slice('--snapshot-blob='.length))) : __dirname;
  const wasmDir = join(helperDir, 'node_modules', '@mlightcad', 'libredwg-web', 'wasm') + '/';
  drawingJson.run(process.argv[1], wasmDir, async () => reader);
});
