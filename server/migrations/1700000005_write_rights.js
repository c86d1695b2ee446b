/// A write needs the right the application asks for before it offers the same write: the
/// signed-in user's `access` map holds per module (and per stage) a bit mask, create 1, read 2,
/// update 4, delete 8; the company's owner (account type 0) may do everything. Nobody deletes a
/// record: a deletion is an update that sets `isdeleted`, and needs the delete right.
///
/// Only the create and update rules change. The list and view rules stay as they are: a read
/// rule that reads the signed-in user's record costs a join on every page of every pull, a
/// write rule reads it once for one record.
///
/// What each collection needs ("any of" the rights listed):
/// - categories: create on product to add, settings update to delete (the category manager);
/// - products: create on product to add, update to change, delete to delete; a user who may
///   only create still uploads the pictures of the products they added;
/// - product specifications and bill-of-material lines: written with their product by its
///   editor, so create or update on product; dropped by an edit or a delete;
/// - clients: create, update or delete on client;
/// - documents, batches and batch specifications: create, update or delete on inventory;
/// - status rows: any inventory right (documents, their edits and deletions write them) or the
///   update right on stock update or a bulk update (stage moves, batch updates);
/// - batch specification schemas: the default ones (the settings' manager) need settings
///   update; a batch's own ones (added while making batches) need create or update on inventory;
/// - preferences: the company's settings (departments, label configuration, default
///   specification names, batch specification defaults) need settings update; the others (the
///   last document numbers) a right that writes documents or moves stock.

const collections = [
  "product_category_info", "product_info", "product_specification_info", "product_schema_info", "client_info",
  "inventory_doc_info", "inventory_info", "inventory_status_info", "batch_specification_info",
  "batch_specification_schema_info", "preference_info",
];

const bits = { create: 1, update: 4, delete: 8 };

// `@request.auth.access.<key>` holds one of the bits in `levels`. The filter language has no
// bit operations: the masks that hold one of them are listed.
const holds = (key, levels) => {
  const wanted = levels.reduce((mask, level) => mask | bits[level], 0);
  const masks = [];
  for (let mask = 1; mask <= 15; ++mask) {
    if (mask & wanted) masks.push(`@request.auth.access.${key} = ${mask}`);
  }
  return masks;
};
const owner = `@request.auth.account_type = 0`;
// A rule term that holds for the owner and for a user with one of the rights: [key, levels].
const anyOf = (...rights) => `(${[owner, ...rights.flatMap(([key, levels]) => holds(key, levels))].join(" || ")})`;

const deleting = `@request.data.isdeleted = true`;
const notDeleting = `(@request.data.isdeleted:isset = false || @request.data.isdeleted = false)`;
// An update that deletes needs `remove`, any other one `change`.
const updating = (change, remove) => `((${notDeleting} && ${change}) || (${deleting} && ${remove}))`;

const product = (...levels) => ["product", levels];
const client = (...levels) => ["client", levels];
const inventory = (...levels) => ["inventory", levels];
const settings = ["settings", ["update"]];
const stockMoves = [["stockupdate", ["update"]], ["saleBulkUpdate", ["update"]], ["purchaseBulkUpdate", ["update"]]];

// A product record changed in nothing but its pictures.
const productFields = ["user_id", "company_id", "name", "code", "description", "enabled", "type", "pkg_multiplier",
                       "category_id", "base_unit", "extras", "isdeleted"];
const picturesOnly = `(${productFields.map((field) => `@request.data.${field}:isset = false`).join(" && ")})`;

const settingsKeys = ["saleDefualtProudctSpecs", "purchaseDefualtProductSpecs", "defualtBatchSpecs", "saleStages",
                      "purchaseStages", "labelPrintConfig", "autoBatchSpecs"];
const isSettingsKey = (field) => `(${settingsKeys.map((key) => `${field} = "${key}"`).join(" || ")})`;
const notSettingsKey = (field) => `(${settingsKeys.map((key) => `${field} != "${key}"`).join(" && ")})`;
const documentWriters = [inventory("create", "update", "delete"), ...stockMoves];

// Per collection: [the create term, the update term].
const rights = {
  product_category_info: [anyOf(product("create")), updating(anyOf(product("update")), anyOf(settings))],
  product_info: [
    anyOf(product("create")),
    updating(`(${anyOf(product("update"))} || (${picturesOnly} && ${anyOf(product("create"))}))`,
             anyOf(product("delete"))),
  ],
  product_specification_info: [anyOf(product("create", "update")),
                               updating(anyOf(product("create", "update")), anyOf(product("update", "delete")))],
  product_schema_info: [anyOf(product("create", "update")),
                        updating(anyOf(product("create", "update")), anyOf(product("update", "delete")))],
  client_info: [anyOf(client("create")), updating(anyOf(client("update")), anyOf(client("delete")))],
  inventory_doc_info: [anyOf(inventory("create")), updating(anyOf(inventory("update")), anyOf(inventory("delete")))],
  inventory_info: [anyOf(inventory("create")), updating(anyOf(inventory("update")), anyOf(inventory("delete")))],
  inventory_status_info: [anyOf(...documentWriters),
                          updating(anyOf(...documentWriters), anyOf(inventory("update", "delete")))],
  batch_specification_info: [anyOf(inventory("create", "update")),
                             updating(anyOf(inventory("update")), anyOf(inventory("update", "delete")))],
  // A default schema, or one made default, is the settings'; a batch's own is the inventory's.
  batch_specification_schema_info: [
    `((@request.data.is_default = true && ${anyOf(settings)}) || ` +
        `(@request.data.is_default != true && ${anyOf(inventory("create", "update"))}))`,
    `(((is_default = true || @request.data.is_default = true) && ${anyOf(settings)}) || ` +
        `(is_default != true && @request.data.is_default != true && ` +
        `${updating(anyOf(inventory("create", "update")), anyOf(inventory("create", "update", "delete")))}))`,
  ],
  // The same for a preference's key, the stored one and the one asked for.
  preference_info: [
    `((${isSettingsKey("@request.data.key")} && ${anyOf(settings)}) || ` +
        `(${notSettingsKey("@request.data.key")} && ${anyOf(...documentWriters)}))`,
    `(((${isSettingsKey("key")} || ${isSettingsKey("@request.data.key")}) && ${anyOf(settings)}) || ` +
        `(${notSettingsKey("key")} && ${notSettingsKey("@request.data.key")} && ${anyOf(...documentWriters)}))`,
  ],
};

// Each term is added to the collection's rules as they stand (own company, own name).
const added = (term) => ` && ${term}`;

migrate((db) => {
  const dao = new Dao(db);
  for (const name of collections) {
    const collection = dao.findCollectionByNameOrId(name);
    const [create, update] = rights[name];
    for (const [rule, term] of [["createRule", create], ["updateRule", update]]) {
      if (!collection[rule] || !String(collection[rule]).startsWith(`@request.auth.id != ""`)) {
        throw new Error(`${name}.${rule} is not the one this migration expects`);
      }
      collection[rule] = String(collection[rule]) + added(term);
    }
    dao.saveCollection(collection);
  }
}, (db) => {
  const dao = new Dao(db);
  for (const name of collections) {
    const collection = dao.findCollectionByNameOrId(name);
    const [create, update] = rights[name];
    for (const [rule, term] of [["createRule", create], ["updateRule", update]]) {
      collection[rule] = String(collection[rule]).replace(added(term), "");
    }
    dao.saveCollection(collection);
  }
});
