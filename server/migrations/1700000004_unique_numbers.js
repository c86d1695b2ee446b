/// One batch number names one batch of a company, and one product code one product: the server
/// refuses a record whose number another record of the same company holds (records marked
/// deleted included, since a device may still hold their rows). Devices working apart pick the
/// same numbers (a batch number comes from the product and the day); the device whose create is
/// refused renumbers its own record, so every device stores every record.
///
/// Records that already share a number are listed in the server's log and kept as they are:
/// nothing is deleted or renamed here. The index leaves out the later records of each such group,
/// so it can be built while they stand and refuses every new duplicate.

const numbered = [
  ["inventory_info", "batch_no"],
  ["product_info", "code"],
];

const indexName = (name, field) => `idx_${name}_unique_${field}`;

// The ids of every record but the first (by creation, then id) of each group of one company
// sharing one number.
const laterDuplicates = (db, name, field) => {
  const rows = arrayOf(new DynamicModel({ id: "", company_id: "", value: "" }));
  db.newQuery(
    `SELECT id, company_id, ${field} AS value FROM ${name} AS r WHERE ${field} != '' AND EXISTS (` +
    `SELECT 1 FROM ${name} AS o WHERE o.company_id = r.company_id AND o.${field} = r.${field} AND ` +
    `(o.created < r.created OR (o.created = r.created AND o.id < r.id))) ORDER BY company_id, ${field}, created, id`,
  ).all(rows);
  return rows.map((row) => ({ id: row.id, company: row.company_id, value: row.value }));
};

migrate((db) => {
  const dao = new Dao(db);
  for (const [name, field] of numbered) {
    const duplicates = laterDuplicates(db, name, field);
    for (const d of duplicates) {
      console.log(`${name}: record ${d.id} of company ${d.company} repeats ${field} "${d.value}"; kept, left out of the unique index`);
    }
    // No parentheses: the server reads an index's columns up to the last one.
    const kept = duplicates.map((d) => ` AND \`id\` != '${d.id.replace(/'/g, "''")}'`);
    const where = `\`${field}\` != ''` + kept.join("");
    const collection = dao.findCollectionByNameOrId(name);
    collection.indexes = [
      ...collection.indexes,
      `CREATE UNIQUE INDEX \`${indexName(name, field)}\` ON \`${name}\` (\`company_id\`, \`${field}\`) WHERE ${where}`,
    ];
    dao.saveCollection(collection);
  }
}, (db) => {
  const dao = new Dao(db);
  for (const [name, field] of numbered) {
    const collection = dao.findCollectionByNameOrId(name);
    collection.indexes = collection.indexes.filter((index) => !index.includes(indexName(name, field)));
    dao.saveCollection(collection);
  }
});
