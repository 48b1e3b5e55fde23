// The DWG helper: `node read-dwg.mjs <drawing.dwg>` prints the drawing as the
// preview reads it (drawing-json.cjs). Run once per drawing: a failed parse
// can leave the WebAssembly module unusable, so the process ends after each
// file. The reader package is imported only once its module is compiling.
import drawingJson from './drawing-json.cjs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const wasmDir = join(here, 'node_modules', '@mlightcad', 'libredwg-web', 'wasm') + '/';

drawingJson.run(process.argv[2], wasmDir, () => import('@mlightcad/libredwg-web'));
