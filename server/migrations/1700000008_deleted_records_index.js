/// Every sync asks each collection for the company's records deleted since its last pull
/// (`isdeleted = true`, in the order of `updated`). Without an index of its own that request
/// reads every record of the company, and a company of a million status rows waits for it on
/// every sync; this index holds only the deleted records, so it costs nothing for the others.

const collections = [
  "product_category_info", "product_info", "product_specification_info", "product_schema_info", "client_info",
  "inventory_doc_info", "inventory_info", "inventory_status_info", "batch_specification_info",
  "batch_specification_schema_info",
];

const index = (name) =>
  `CREATE INDEX idx_${name}_deleted ON ${name} (company_id, isdeleted, updated, id) WHERE isdeleted = 1`;

migrate((db) => {
  const dao = new Dao(db);
  for (const name of collections) {
    const collection = dao.findCollectionByNameOrId(name);
    collection.indexes = [...collection.indexes, index(name)];
    dao.saveCollection(collection);
  }
}, (db) => {
  const dao = new Dao(db);
  for (const name of collections) {
    const collection = dao.findCollectionByNameOrId(name);
    collection.indexes = collection.indexes.filter((text) => text !== index(name));
    dao.saveCollection(collection);
  }
});
