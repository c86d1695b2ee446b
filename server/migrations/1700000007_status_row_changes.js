/// A status row carries what it changed against the row it was made on (which pieces it moved,
/// what it took from each measure, what it added to `used`), so that every device reads rows
/// made apart from each other as their changes one after the other, not as whole snapshots
/// where the later one hides the other. Rows of earlier versions have none and stand for
/// themselves.

migrate((db) => {
  const dao = new Dao(db);
  const collection = dao.findCollectionByNameOrId("inventory_status_info");
  collection.schema.addField(new SchemaField({
    name: "made_change", type: "text", required: false, options: { min: null, max: null, pattern: "" },
  }));
  return dao.saveCollection(collection);
}, (db) => {
  const dao = new Dao(db);
  const collection = dao.findCollectionByNameOrId("inventory_status_info");
  collection.schema.removeField(collection.schema.getFieldByName("made_change").id);
  return dao.saveCollection(collection);
});
