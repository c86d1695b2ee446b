/// A user marked deleted keeps nothing but the sight of their own record (which is how the
/// device learns of the deletion and signs out): they no longer list or follow the company's
/// users, add or change users, or read or change the company. An owner adding a user, or changing
/// a user's role, names the user role (4) itself: a missing field, or any text the server cannot
/// read as a number, is stored as 0 and would make a second owner.

const active = `@request.auth.isdeleted != true`;
const notOwnerIfGiven = `(@request.data.account_type:isset = false || @request.data.account_type != 0)`;
const userRole = `@request.data.account_type = 4`;

// [collection, rule, text before, text after]: up replaces each before by its after, down the reverse.
const edits = [
  ["users", "listRule", `(@request.auth.company_id != "" && company_id`, `(${active} && @request.auth.company_id != "" && company_id`],
  ["users", "viewRule", `(@request.auth.company_id != "" && company_id`, `(${active} && @request.auth.company_id != "" && company_id`],
  ["users", "createRule", `(@request.auth.account_type = 0 && @request.auth.company_id != ""`,
   `(@request.auth.account_type = 0 && ${active} && @request.auth.company_id != ""`],
  ["users", "createRule", `@request.data.account_type != 0)`, `${userRole})`],
  ["users", "updateRule", `(id = @request.auth.id && @request.data.access:isset = false`,
   `(id = @request.auth.id && ${active} && @request.data.access:isset = false`],
  ["users", "updateRule", `(@request.auth.account_type = 0 && @request.auth.company_id != ""`,
   `(@request.auth.account_type = 0 && ${active} && @request.auth.company_id != ""`],
  ["users", "updateRule", notOwnerIfGiven, `(@request.data.account_type:isset = false || ${userRole})`],
  ...["listRule", "viewRule", "createRule", "updateRule"].map(
    (rule) => ["company_info", rule, `@request.auth.id != "" && `, `@request.auth.id != "" && ${active} && `]),
];

const apply = (db, forward) => {
  const dao = new Dao(db);
  for (const [name, rule, before, after] of edits) {
    const [from, to] = forward ? [before, after] : [after, before];
    const collection = dao.findCollectionByNameOrId(name);
    if (!collection[rule].includes(from)) {
      throw new Error(`${name}.${rule} is not the one this migration expects`);
    }
    collection[rule] = collection[rule].replace(from, to);
    dao.saveCollection(collection);
  }
};

migrate((db) => apply(db, true), (db) => apply(db, false));
