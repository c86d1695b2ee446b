/// Every synchronised record carries the company of the user in its `user_id`, and the rules
/// compare that plain, indexed field with the signed-in user's company instead of following
/// the relation on every row; with an index on the pull's sort (`updated`, `id`) a page costs
/// the same at the end of a large table as at its start.
///
/// The database fills `company_id` itself (triggers), whatever wrote the record: a client never
/// chooses it, and one that names another company is refused.

const collections = [
  "product_category_info", "product_info", "product_specification_info", "product_schema_info", "client_info",
  "inventory_doc_info", "inventory_info", "inventory_status_info", "batch_specification_info",
  "batch_specification_schema_info", "preference_info",
];

const signedIn = `@request.auth.id != "" && @request.auth.company_id != "" && @request.auth.isdeleted != true`;
const byRelation = `${signedIn} && user_id.company_id = @request.auth.company_id`;
const byField = `${signedIn} && company_id = @request.auth.company_id`;
const ownName = `@request.data.user_id = @request.auth.id`;
const ownNameIfGiven = `(@request.data.user_id:isset = false || ${ownName})`;
const ownCompanyIfGiven = `(@request.data.company_id:isset = false || @request.data.company_id = @request.auth.company_id)`;

const before = {
  listRule: byRelation,
  viewRule: byRelation,
  createRule: `${signedIn} && ${ownName}`,
  updateRule: `${byRelation} && ${ownNameIfGiven}`,
};
const after = {
  listRule: byField,
  viewRule: byField,
  createRule: `${signedIn} && ${ownName} && ${ownCompanyIfGiven}`,
  updateRule: `${byField} && ${ownNameIfGiven} && ${ownCompanyIfGiven}`,
};

const companyOf = (row) => `COALESCE((SELECT company_id FROM users WHERE users.id = ${row}.user_id), '')`;
const indexes = (name) => [
  `CREATE INDEX idx_${name}_updated_id ON ${name} (updated, id)`,
  `CREATE INDEX idx_${name}_company ON ${name} (company_id, updated, id)`,
];
const triggerEvents = { insert: "AFTER INSERT", update: "AFTER UPDATE OF company_id, user_id" };
const triggers = (name) => Object.entries(triggerEvents).map(([event, when]) =>
  `CREATE TRIGGER ${name}_company_on_${event} ${when} ON ${name} WHEN NEW.company_id IS NOT ${companyOf("NEW")} ` +
  `BEGIN UPDATE ${name} SET company_id = ${companyOf("NEW")} WHERE id = NEW.id; END`);

const setRules = (collection, rules) => {
  for (const [rule, text] of Object.entries(rules)) {
    collection[rule] = text;
  }
};

migrate((db) => {
  const dao = new Dao(db);
  for (const name of collections) {
    const collection = dao.findCollectionByNameOrId(name);
    for (const [rule, text] of Object.entries(before)) {
      if (String(collection[rule]) !== text) {
        throw new Error(`${name}.${rule} is not the one this migration expects`);
      }
    }
    collection.schema.addField(new SchemaField({
      name: "company_id", type: "text", required: false, options: { min: null, max: null, pattern: "" },
    }));
    collection.indexes = [...collection.indexes, ...indexes(name)];
    setRules(collection, after);
    dao.saveCollection(collection);
    db.newQuery(`UPDATE ${name} SET company_id = ${companyOf(name)}`).execute();
    for (const sql of triggers(name)) {
      db.newQuery(sql).execute();
    }
  }
}, (db) => {
  const dao = new Dao(db);
  for (const name of collections) {
    for (const event of Object.keys(triggerEvents)) {
      db.newQuery(`DROP TRIGGER IF EXISTS ${name}_company_on_${event}`).execute();
    }
    const collection = dao.findCollectionByNameOrId(name);
    const added = indexes(name);
    collection.indexes = collection.indexes.filter((index) => !added.includes(index));
    setRules(collection, before);
    collection.schema.removeField(collection.schema.getFieldByName("company_id").id);
    dao.saveCollection(collection);
  }
});
