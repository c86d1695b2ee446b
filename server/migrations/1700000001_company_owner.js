/// A company knows its owner; a user may attach themselves only to a company they own.
migrate((db) => {
  const dao = new Dao(db);
  const company = dao.findCollectionByNameOrId("company_info");
  company.schema.addField(new SchemaField({
    name: "owner", type: "relation", required: false,
    options: { collectionId: "_pb_users_auth_", cascadeDelete: false, minSelect: null, maxSelect: 1, displayFields: null },
  }));
  dao.saveCollection(company);

  const users = dao.findCollectionByNameOrId("users");
  users.updateRule = users.updateRule.replace(
    `(@request.data.company_id:isset = false || company_id = "")`,
    `(@request.data.company_id:isset = false || (company_id = "" && @collection.company_info.id ?= @request.data.company_id && @collection.company_info.owner ?= @request.auth.id))`);
  dao.saveCollection(users);
}, (db) => {
  const dao = new Dao(db);
  const company = dao.findCollectionByNameOrId("company_info");
  company.schema.removeField(company.schema.getFieldByName("owner").id);
  dao.saveCollection(company);
});
