// Prints a Jet file as JSON as mdb-reader sees it: every user table with its
// columns and rows; binaries as hex, so the tests compare them byte for byte.
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

const reader = new MDBReader(readFileSync(process.argv[2]));
const out = {};
for (const name of reader.getTableNames()) {
    const table = reader.getTable(name);
    const columns = table.getColumns().map((c) => ({
        name: c.name,
        type: c.type,
        size: c.size,
        autoLong: !!c.autoLong,
    }));
    const rows = table.getData().map((row) =>
        columns.map(({ name: n }) => {
            const v = row[n];
            if (v === null || v === undefined) return null;
            if (Buffer.isBuffer(v)) return { hex: v.toString("hex") };
            if (v instanceof Date) return v.toISOString();
            return v;
        }),
    );
    out[name] = { rowCount: table.rowCount, columns, rows };
}
process.stdout.write(JSON.stringify(out));
