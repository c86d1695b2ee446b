// Pulls every status record of the signed-in user's company with the PocketBase JavaScript SDK,
// sending the requests the application's full sync sends (the same keyset filters after the last
// record fetched, own-company term, sort, page size and no totals), fetch-only. Prints
// {"records": n, "pages": p, "ms": t, "firstTenthMs": a, "lastTenthMs": b}.
const [sdkPath, baseUrl, identity, password, pageSize, company] = process.argv.slice(2);
const PocketBase = require(sdkPath);

const quoted = (text) => `"${text.replace(/"/g, '\\"')}"`;
// The request after a page, as the full sync's cursor chooses it: the range from the last
// record's moment on; the rest of one moment by id after a full page inside that moment, until a
// short page; then what comes after that moment.
const cursor = {
  updated: "2024-01-01 00:00:00", id: "", step: "afterBookmark",
  filter() {
    const time = quoted(this.updated);
    if (this.step === "withinMoment") return `(updated = ${time} && id > ${quoted(this.id)})`;
    if (this.step === "afterMoment") return `(updated > ${time})`;
    return this.id ? `(updated >= ${time} && (updated > ${time} || id > ${quoted(this.id)}))` : `(updated >= ${time})`;
  },
  advance(items, perPage) {
    if (items.length > 0) {
      this.updated = items[items.length - 1].updated;
      this.id = items[items.length - 1].id;
    }
    if (items.length > 0 && items.length >= perPage) {
      this.step = items[0].updated === this.updated ? "withinMoment" : "afterBookmark";
      return true;
    }
    if (this.step === "withinMoment") {
      this.step = "afterMoment";
      return true;
    }
    return false;
  },
};

(async () => {
  const pb = new PocketBase(baseUrl);
  pb.autoCancellation(false);
  await pb.collection("users").authWithPassword(identity, password);
  const perPage = Number(pageSize);
  const started = process.hrtime.bigint();
  const pageEnds = [];
  let records = 0;
  for (;;) {
    const result = await pb.collection("inventory_status_info").getList(1, perPage, {
      filter: `${cursor.filter()} && company_id = ${quoted(company)}`,
      sort: "updated,id",
      skipTotal: true,
    });
    pageEnds.push(Number(process.hrtime.bigint() - started) / 1e6);
    records += result.items.length;
    if (!cursor.advance(result.items, result.perPage)) break;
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
