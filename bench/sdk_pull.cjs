// Pulls every status record the way the application's full sync asks for them (same filter,
// sort and page size), with the PocketBase JavaScript SDK. Prints {"records": n, "ms": t}.
const [sdkPath, baseUrl, identity, password, pageSize] = process.argv.slice(2);
const PocketBase = require(sdkPath);

(async () => {
  const pb = new PocketBase(baseUrl);
  pb.autoCancellation(false);
  await pb.collection("users").authWithPassword(identity, password);
  const perPage = Number(pageSize);
  const started = process.hrtime.bigint();
  let records = 0;
  for (let page = 1; ; ++page) {
    const result = await pb.collection("inventory_status_info").getList(page, perPage, {
      filter: 'updated >= "2024-01-01 00:00:00"',
      sort: "updated,id",
    });
    records += result.items.length;
    if (result.items.length !== perPage) break;
  }
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  console.log(JSON.stringify({ records, ms }));
})().catch((error) => {
  console.error(String(error));
  process.exit(1);
});
