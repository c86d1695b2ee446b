/// Two holes in the write rights closed:
/// - a deletion was told apart by the value asked for alone (`isdeleted` set to true), so
///   setting it back to false on a deleted record, an undelete, needed only the update right.
///   Now any change of `isdeleted` from the stored value needs the delete right, and an update
///   that leaves it as stored needs the update right;
/// - a user who may only add products changed the pictures of every product. Now the
///   pictures-only branch holds only on a product of the user's own; that no picture is taken
///   away is checked by the server's hook (the rules cannot compare file lists).

const collections = [
  "product_category_info", "product_info", "product_specification_info", "product_schema_info", "client_info",
  "inventory_doc_info", "inventory_info", "inventory_status_info", "batch_specification_info",
  "batch_specification_schema_info",
];

// The terms of the earlier rights and what each becomes; every one must be found.
const replacements = [
  [`(@request.data.isdeleted:isset = false || @request.data.isdeleted = false)`,
   `(@request.data.isdeleted:isset = false || @request.data.isdeleted = isdeleted)`],
  [`(@request.data.isdeleted = true && `,
   `(@request.data.isdeleted:isset = true && @request.data.isdeleted != isdeleted && `],
];
const picturesBranch = [`@request.data.isdeleted:isset = false) && `,
                        `@request.data.isdeleted:isset = false) && user_id = @request.auth.id && `];

const rewrite = (rule, pairs, name) => {
  let result = String(rule);
  for (const [from, to] of pairs) {
    if (!result.includes(from)) throw new Error(`${name}.updateRule is not the one this migration expects`);
    result = result.split(from).join(to);
  }
  return result;
};

const pairsFor = (name) => (name === "product_info" ? [...replacements, picturesBranch] : replacements);
const reversed = (pairs) => pairs.map(([from, to]) => [to, from]);

migrate((db) => {
  const dao = new Dao(db);
  for (const name of collections) {
    const collection = dao.findCollectionByNameOrId(name);
    collection.updateRule = rewrite(collection.updateRule, pairsFor(name), name);
    dao.saveCollection(collection);
  }
}, (db) => {
  const dao = new Dao(db);
  for (const name of collections) {
    const collection = dao.findCollectionByNameOrId(name);
    collection.updateRule = rewrite(collection.updateRule, reversed(pairsFor(name)).reverse(), name);
    dao.saveCollection(collection);
  }
});
