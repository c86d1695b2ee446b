/// The record server's schema: the eleven table collections, the company record and the
/// fields of the users that the application reads and writes.
///
/// Companies are kept apart by the signed-in user alone: a record belongs to the company of
/// the user in its `user_id`, only users of that company may list, read or change it, and a
/// user may only write records in their own name. Nobody deletes: deletions travel as
/// `isdeleted`.

const text = (name) => ({ name, type: "text", required: false, options: { min: null, max: null, pattern: "" } });
const number = (name) => ({ name, type: "number", required: false, options: { min: null, max: null, noDecimal: false } });
const bool = (name) => ({ name, type: "bool", required: false, options: {} });
const json = (name) => ({ name, type: "json", required: false, options: { maxSize: 2000000 } });
const date = (name) => ({ name, type: "date", required: false, options: { min: "", max: "" } });
const owner = () => ({
  name: "user_id",
  type: "relation",
  required: true,
  options: { collectionId: "_pb_users_auth_", cascadeDelete: false, minSelect: null, maxSelect: 1, displayFields: null },
});

const signedIn = `@request.auth.id != "" && @request.auth.company_id != "" && @request.auth.isdeleted != true`;
const sameCompany = `${signedIn} && user_id.company_id = @request.auth.company_id`;
const ownName = `@request.data.user_id = @request.auth.id`;
const ownNameIfGiven = `(@request.data.user_id:isset = false || ${ownName})`;

const tables = {
  product_category_info: [text("name"), number("product_type")],
  product_info: [
    text("name"), text("code"), text("description"), bool("enabled"), number("type"), number("pkg_multiplier"),
    text("category_id"), number("base_unit"), text("extras"),
    { name: "images", type: "file", required: false,
      options: { maxSelect: 99, maxSize: 20971520, mimeTypes: [], thumbs: [], protected: false } },
  ],
  product_specification_info: [text("field"), text("value"), text("product_id")],
  product_schema_info: [number("quantity"), text("sale_product"), text("purchase_product"), number("unit")],
  client_info: [
    text("name"), number("type"), number("action"), text("addr1"), text("addr2"), text("city"), text("state"),
    text("pin"), text("phone"), text("email"), text("gstin"),
  ],
  inventory_doc_info: [
    number("type"), text("dc_no"), text("invoice_no"), text("po_no"), json("details"), json("extras"),
    date("inventory_date"), text("client_id"),
  ],
  inventory_info: [text("product_id"), text("batch_no"), text("inventory_doc_id")],
  inventory_status_info: [
    date("date"), text("note"), text("parent_status_Id"), number("unit"), number("used"), json("unit_value"),
    json("states_map"), text("inventory_id"),
  ],
  batch_specification_info: [
    text("value"), text("schema_id"), text("inventory_id"), bool("selected"), number("order"),
  ],
  batch_specification_schema_info: [
    text("name"), text("option"), number("type"), bool("is_default"), number("product_type"),
  ],
};

migrate((db) => {
  const dao = new Dao(db);

  const users = dao.findCollectionByNameOrId("users");
  for (const field of [text("contact_no"), number("account_type"), text("company_id"), bool("active"), json("access"),
                       date("access_time"), date("last_login"), bool("isdeleted")]) {
    users.schema.addField(new SchemaField(field));
  }
  users.options.allowUsernameAuth = true;
  users.options.allowEmailAuth = true;
  users.options.requireEmail = false;
  users.options.minPasswordLength = 8;
  // A user sees their own record and those of their company.
  users.listRule = `@request.auth.id != "" && (id = @request.auth.id || (@request.auth.company_id != "" && company_id = @request.auth.company_id))`;
  users.viewRule = users.listRule;
  // Anyone may sign up as the owner of a company still to be registered; an owner adds users to
  // their own company only.
  users.createRule =
    `(@request.auth.id = "" && @request.data.account_type = 0 && (@request.data.company_id:isset = false || @request.data.company_id = "")) || ` +
    `(@request.auth.account_type = 0 && @request.auth.company_id != "" && @request.data.company_id = @request.auth.company_id && @request.data.account_type != 0)`;
  // A user changes their own record but never their rights, role or deletion, and sets the
  // company only while they have none; an owner changes the other users of their company.
  users.updateRule =
    `(id = @request.auth.id && @request.data.access:isset = false && @request.data.account_type:isset = false && ` +
    `@request.data.isdeleted:isset = false && (@request.data.company_id:isset = false || company_id = "")) || ` +
    `(@request.auth.account_type = 0 && @request.auth.company_id != "" && id != @request.auth.id && company_id = @request.auth.company_id && ` +
    `(@request.data.company_id:isset = false || @request.data.company_id = @request.auth.company_id) && ` +
    `(@request.data.account_type:isset = false || @request.data.account_type != 0))`;
  users.deleteRule = null;
  dao.saveCollection(users);

  for (const [name, fields] of Object.entries(tables)) {
    dao.saveCollection(new Collection({
      name,
      type: "base",
      schema: [owner(), ...fields, bool("isdeleted")],
      listRule: sameCompany,
      viewRule: sameCompany,
      createRule: `${signedIn} && ${ownName}`,
      updateRule: `${sameCompany} && ${ownNameIfGiven}`,
      deleteRule: null,
    }));
  }

  dao.saveCollection(new Collection({
    name: "preference_info",
    type: "base",
    schema: [owner(), text("key"), text("value")],
    listRule: sameCompany,
    viewRule: sameCompany,
    createRule: `${signedIn} && ${ownName}`,
    updateRule: `${sameCompany} && ${ownNameIfGiven}`,
    deleteRule: null,
  }));

  const companyFields = ["company_name", "address_1", "address_2", "city", "state", "country", "pincode", "gst_no",
                         "contact_no", "extra_info"].map(text);
  dao.saveCollection(new Collection({
    name: "company_info",
    type: "base",
    schema: [
      ...companyFields,
      number("type"),
      { name: "logo", type: "file", required: false,
        options: { maxSelect: 1, maxSize: 5242880, mimeTypes: [], thumbs: [], protected: false } },
    ],
    listRule: `@request.auth.id != "" && @request.auth.company_id = id`,
    viewRule: `@request.auth.id != "" && @request.auth.company_id = id`,
    // An owner without a company records one; only the company's owner changes it.
    createRule: `@request.auth.id != "" && @request.auth.account_type = 0 && @request.auth.company_id = ""`,
    updateRule: `@request.auth.id != "" && @request.auth.account_type = 0 && @request.auth.company_id = id`,
    deleteRule: null,
  }));
}, (db) => {
  const dao = new Dao(db);
  for (const name of [...Object.keys(tables), "preference_info", "company_info"]) {
    dao.deleteCollection(dao.findCollectionByNameOrId(name));
  }
});
