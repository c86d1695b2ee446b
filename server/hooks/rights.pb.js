/// The rights the collections' rules cannot check (see rights.js). Each handler runs in a
/// runtime of its own, so the checks are required inside it.

onRecordBeforeCreateRequest((e) => {
  require(`${__hooks}/rights.js`).checkStageMoves(e, false);
}, "inventory_status_info");

onRecordBeforeUpdateRequest((e) => {
  require(`${__hooks}/rights.js`).checkStageMoves(e, true);
}, "inventory_status_info");

onRecordBeforeUpdateRequest((e) => {
  require(`${__hooks}/rights.js`).checkPictures(e);
}, "product_info");
