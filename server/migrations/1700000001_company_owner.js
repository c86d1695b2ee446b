/// A company record names the user who recorded it, and an owner still without a company may
/// attach themselves only to a company they recorded. Without this, an owner whose company_id
/// is still empty could set it to any company's id and read that company's records.

const attachAny = `(@request.data.company_id:isset = false || company_id = "")`;
const attachOwn =
  `(@request.data.company_id:isset = false || (company_id = "" && ` +
  `@collection.company_info.id ?= @request.data.company_id && @collection.company_info.owner ?= @request.auth.id))`;
const companyCreate = `@request.auth.id != "" && @request.auth.account_type = 0 && @request.auth.company_id = ""`;
const companyUpdate = `@request.auth.id != "" && @request.auth.account_type = 0 && @request.auth.company_id = id`;

migrate((db) => {
  const dao = new Dao(db);

  const company = dao.findCollectionByNameOrId("company_info");
  company.schema.addField(new SchemaField({
    name: "owner", type: "relation", required: false,
    options: { collectionId: "_pb_users_auth_", cascadeDelete: false, minSelect: null, maxSelect: 1, displayFields: null },
  }));
  // The recording owner names themselves; the name never changes afterwards.
  company.createRule = `${companyCreate} && @request.data.owner = @request.auth.id`;
  company.updateRule = `${companyUpdate} && @request.data.owner:isset = false`;
  dao.saveCollection(company);

  const users = dao.findCollectionByNameOrId("users");
  if (!users.updateRule.includes(attachAny)) {
    throw new Error("users.updateRule is not the one this migration expects");
  }
  users.updateRule = users.updateRule.replace(attachAny, attachOwn);
  dao.saveCollection(users);
}, (db) => {
  const dao = new Dao(db);
  const users = dao.findCollectionByNameOrId("users");
  users.updateRule = users.updateRule.replace(attachOwn, attachAny);
  dao.saveCollection(users);

  const company = dao.findCollectionByNameOrId("company_info");
  company.createRule = companyCreate;
  company.updateRule = companyUpdate;
  company.schema.removeField(company.schema.getFieldByName("owner").id);
  dao.saveCollection(company);
});
