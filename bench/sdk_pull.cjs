// Pulls every status record of the signed-in user's company with the PocketBase JavaScript SDK,
// sending the requests the application's full sync sends (the same keyset filter after the last
// record fetched, own-company term, sort, page size and no totals), fetch-only. Prints
// {"records": n, "pages": p, "ms": t, "firstTenthMs": a, "lastTenthMs": b}.
const [sdkPath, baseUrl, identity, password, pageSize, company] = process.argv.slice(2);
const PocketBase = require(sdkPath);

const quoted = (text) => `"${text.replace(/"/g, '\\"')}"`;
const after = (bookmark) => bookmark
  ? `(updated > ${quoted(bookmark.updated)} || (updated = ${quoted(bookmark.updated)} && id > ${quoted(bookmark.id)}))`
  : '(updated >= "2024-01-01 00:00:00")';

(async () => {
  const pb = new PocketBase(baseUrl);
  pb.autoCancellation(false);
  await pb.collection("users").authWithPassword(identity, password);
  const perPage = Number(pageSize);
  const started = process.hrtime.bigint();
  const pageEnds = [];
  let records = 0;
  let bookmark = null;
  for (;;) {
    const result = await pb.collection("inventory_status_info").getList(1, perPage, {
      filter: `${after(bookmark)} && company_id = ${quoted(company)}`,
      sort: "updated,id",
      skipTotal: true,
    });
    pageEnds.push(Number(process.hrtime.bigint() - started) / 1e6);
    records += result.items.length;
    if (result.items.length === 0) break;
    const last = result.items[result.items.length - 1];
    bookmark = { updated: last.updated, id: last.id };
    if (result.items.length < result.perPage) break;
  }
  const ms = pageEnds[pageEnds.length - 1];
  const tenth = Math.max(1, Math.floor(pageEnds.length / 10));
  const at = (i) => (i < 0 ? 0 : pageEnds[i]);
  console.log(JSON.stringify({
    records, pages: pageEnds.length, ms,
    firstTenthMs: at(tenth - 1), lastTenthMs: ms - at(pageEnds.length - 1 - tenth),
  }));
})().catch((error) => {
  console.error(String(error));
  process.exit(1);
});
