/// What the collections' rules cannot ask, asked by the hooks in rights.pb.js: they read arrays
/// (a status row's piece stages, a product's pictures), which the rule language cannot.
///
/// A right is a bit of the signed-in user's `access` map, per module or stage: create 1,
/// update 4, delete 8; the company's owner (account type 0) holds every right. The rules have
/// already let the write through; these checks only refuse more.

// The `Stages` index of every stage, in order; the names are the keys of the stage rights.
const stageNames = [
  "none", "saleStaging", "saleStagingCancelled", "saleProduction", "saleFG", "saleLFG", "saleStore1", "saleStore2",
  "saleStore3", "saleStore4", "saleDispatch", "saleReject", "saleScrap", "purchaseStaging", "purchaseStagingCancelled",
  "purchaseStock", "purchaseScrap", "purchaseUsed", "purchaseReturn", "saleReturn",
];
const bits = { create: 1, update: 4, delete: 8 };

// A Go list as a JavaScript array of text.
const textList = (values) => {
  const list = [];
  for (let i = 0; i < values.length; ++i) list.push(String(values[i]));
  return list;
};

const refuse = (message) => {
  throw new ForbiddenError(message);
};

// The JSON value of a JSON field, or undefined when it holds none or none that parses.
const jsonOf = (record, field) => {
  try {
    const text = record.getString(field);
    return text === "" ? undefined : JSON.parse(text);
  } catch (_) {
    return undefined;
  }
};

// The signed-in user's rights, or null for a request by an administrator (or nobody, whom the
// rules have refused already).
const rightsOf = (e) => {
  const user = e.httpContext.get("authRecord");
  if (!user) return null;
  const access = jsonOf(user, "access");
  return {
    user,
    owner: user.getInt("account_type") === 0,
    has: (key, level) => {
      const mask = access && typeof access === "object" ? access[key] : undefined;
      return Number.isInteger(mask) && (mask & bits[level]) !== 0;
    },
  };
};

// A status row's stages, one per piece; refused when it is not an array of stage indices.
const stagesOf = (record) => {
  const stages = jsonOf(record, "states_map");
  if (stages === undefined || stages === null) return [];
  if (!Array.isArray(stages) || !stages.every((stage) => Number.isInteger(stage) && stage >= 0 && stage < stageNames.length)) {
    refuse("The pieces' stages cannot be read.");
  }
  return stages;
};

// The row a new status row follows: the batch's newest live row of the company dated no later.
const previousRow = (e, user) => {
  const record = e.record;
  const date = record.getDateTime("date");
  const filter = ["inventory_id = {:batch}", "company_id = {:company}", "id != {:id}", "isdeleted != true"];
  const params = { batch: record.getString("inventory_id"), company: user.getString("company_id"), id: record.id };
  if (!date.isZero()) {
    filter.push("date <= {:date}");
    params.date = date.string();
  }
  const rows = $app.dao().findRecordsByFilter("inventory_status_info", filter.join(" && "), "-date", 1, 0, params);
  return rows.length > 0 ? rows[0] : null;
};

// Moving pieces into a stage needs that stage's right (its update bit), as on the device. The
// document writers (any right on inventory) write status rows without it: their documents make
// batches in a stage, dispatch, return and reverse pieces.
const checkStageMoves = (e, updating) => {
  const rights = rightsOf(e);
  if (!rights || rights.owner) return;
  if (["create", "update", "delete"].some((level) => rights.has("inventory", level))) return;
  const before = updating ? e.record.originalCopy() : previousRow(e, rights.user);
  const from = before ? stagesOf(before) : [];
  stagesOf(e.record).forEach((stage, piece) => {
    if (from[piece] !== stage && !rights.has(stageNames[stage], "update")) {
      refuse(`No right to move pieces to ${stageNames[stage]}.`);
    }
  });
};

// A user who may only add products (not change them) may add pictures to a product of their
// own (the rule asks whose it is) but never take one away.
const checkPictures = (e) => {
  const rights = rightsOf(e);
  if (!rights || rights.owner || rights.has("product", "update")) return;
  const kept = textList(e.record.getStringSlice("images"));
  if (textList(e.record.originalCopy().getStringSlice("images")).some((name) => kept.indexOf(name) < 0)) {
    refuse("No right to remove a product's pictures.");
  }
};

module.exports = { checkStageMoves, checkPictures };
