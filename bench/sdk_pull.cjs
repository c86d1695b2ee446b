// Pulls every status record of the signed-in user's company with the PocketBase JavaScript SDK,
// sending the requests the application's full sync sends, with the same requests under way at
// once, fetch-only: the first page; when it comes full, the last record of the region saved by
// the server's clock less 30 s; the slices cut evenly between those walked side by side, one
// request under way each (the same keyset filters after the last record fetched, bounded by the
// slice's end); then the records after the last slice.
// Own-company term, sort, page size and no totals as the full sync asks them. Prints
// {"records": n, "pages": p, "ms": t, "firstTenthMs": a, "lastTenthMs": b, "slices": s}.
// Every request is bounded (TARN_SDK_REQUEST_LIMIT_MS, 30 s by default, as the application's own
// client): one that gets no answer ends the run with a message naming it and why it failed.
const [sdkPath, baseUrl, identity, password, pageSize, company, slicesAtOnce] = process.argv.slice(2);
const PocketBase = require(sdkPath);

const requestLimitMs = Number(process.env.TARN_SDK_REQUEST_LIMIT_MS || 30000);
// The SDK reports any failed fetch as "Something went wrong while processing your request.", and
// an answer whose body cannot be read as an empty one: this fetch bounds both the answer and its
// body, and ends the run saying which request failed, after how long and why.
const boundedFetch = async (url, options) => {
  const started = Date.now();
  const fail = (stage, error) => {
    const reasons = [];
    for (let e = error; e; e = e.cause) {
      reasons.push([e.name, typeof e.code === "string" ? e.code : "", e.message].filter(Boolean).join(" "));
    }
    const { pathname, searchParams } = new URL(url);
    const what = `${options.method ?? "GET"} ${pathname}${searchParams.has("filter") ? ` filter ${searchParams.get("filter")}` : ""}`;
    console.error(`${what} failed ${stage} after ${Date.now() - started} ms (limit ${requestLimitMs} ms): ${reasons.join(": ")}`);
    process.exit(1);
  };
  let response;
  try {
    response = await fetch(url, { ...options, signal: AbortSignal.timeout(requestLimitMs) });
  } catch (error) {
    fail("before its answer", error);
  }
  const json = response.json.bind(response);
  // A body that is not JSON was read whole: the SDK's own handling of it stays.
  response.json = () => json().catch((error) => (error instanceof SyntaxError ? Promise.reject(error) : fail("reading its answer", error)));
  return response;
};

const savingAllowanceMs = 30000;
const quoted = (text) => `"${text.replace(/"/g, '\\"')}"`;
const bookmarkOf = (record) => ({ updated: record.updated, id: record.id });
const moment = (text) => Date.parse(text.replace(" ", "T"));
const isAfter = (a, b) => (a.updated !== b.updated ? moment(a.updated) > moment(b.updated) : a.id > b.id);
const after = (from) => {
  const time = quoted(from.updated);
  return from.id ? `(updated >= ${time} && (updated > ${time} || id > ${quoted(from.id)}))` : `(updated >= ${time})`;
};

// The ends of `count` slices after `from` up to `last`, as the full sync cuts them: evenly apart in
// time, or within one moment evenly apart in id (ten digits of 36 after the part both ids share).
const idDigits = 10;
const alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
const digitOf = (c) => (c <= "0" ? 0 : c <= "9" ? c.charCodeAt(0) - 48 : c < "a" ? 9 : c <= "z" ? 10 + c.charCodeAt(0) - 97 : 35);
const idNumber = (id, from) => {
  let number = 0n;
  for (let i = from; i < from + idDigits; ++i) number = number * 36n + BigInt(i < id.length ? digitOf(id[i]) : 0);
  return number;
};
const idText = (number) => {
  let digits = "";
  for (let i = 0; i < idDigits; ++i, number /= 36n) digits = alphabet[Number(number % 36n)] + digits;
  return digits;
};
const timeText = (ms) => new Date(ms).toISOString().replace("T", " ");
const evenEnds = (from, last, count) => {
  const ends = [];
  if (from.updated !== last.updated) {
    const a = moment(from.updated);
    const span = moment(last.updated) - a;
    for (let k = 1; k < count; ++k) ends.push({ updated: timeText(a + Math.trunc((span * k) / count)), id: "" });
  } else {
    let shared = 0;
    while (shared < from.id.length && shared < last.id.length && from.id[shared] === last.id[shared]) ++shared;
    const a = idNumber(from.id, shared);
    const b = idNumber(last.id, shared);
    for (let k = 1; k < count; ++k) {
      ends.push({ updated: from.updated, id: from.id.slice(0, shared) + idText(a + ((b - a) * BigInt(k)) / BigInt(count)) });
    }
  }
  ends.push(last);
  return ends;
};

// The request after a page, as the full sync's cursor chooses it: the range from the last
// record's moment on; the rest of one moment by id after a full page inside that moment, until a
// short page; then what comes after that moment. With an end, the range stops at it, and what is
// left inside the end's own moment is asked as a range of ids.
class Cursor {
  constructor(from, until) {
    this.at = { ...from };
    this.until = until;
    this.step = "afterBookmark";
  }
  unbounded() {
    const time = quoted(this.at.updated);
    if (this.step === "withinMoment") return `(updated = ${time} && id > ${quoted(this.at.id)})`;
    if (this.step === "afterMoment") return `(updated > ${time})`;
    return after(this.at);
  }
  filter() {
    if (!this.until) return this.unbounded();
    const end = quoted(this.until.updated);
    const endId = quoted(this.until.id);
    if (this.at.updated === this.until.updated) {
      const rest = this.step === "afterBookmark" && !this.at.id ? "" : ` && id > ${quoted(this.at.id)}`;
      return `(updated = ${end}${rest} && id <= ${endId})`;
    }
    if (this.step === "withinMoment") return this.unbounded();
    return `${this.unbounded()} && (updated <= ${end} && (updated < ${end} || id <= ${endId}))`;
  }
  atEnd() {
    return this.until !== undefined && !isAfter(this.until, this.at);
  }
  advance(items, perPage) {
    if (items.length > 0) this.at = bookmarkOf(items[items.length - 1]);
    if (items.length > 0 && items.length >= perPage) {
      this.step = items[0].updated === this.at.updated ? "withinMoment" : "afterBookmark";
      return !this.atEnd();
    }
    if (this.step === "withinMoment" && !(this.until && this.at.updated === this.until.updated)) {
      this.step = "afterMoment";
      return true;
    }
    return false;
  }
}

(async () => {
  const pb = new PocketBase(baseUrl);
  // Requests under way at once would cancel each other: they share a key (method and path).
  pb.autoCancellation(false);
  pb.beforeSend = (url, options) => ({ url, options: { ...options, fetch: boundedFetch } });
  await pb.collection("users").authWithPassword(identity, password);
  const perPage = Number(pageSize);
  const slices = Number(slicesAtOnce);
  const statuses = pb.collection("inventory_status_info");
  const own = ` && company_id = ${quoted(company)}`;
  const started = process.hrtime.bigint();
  const pageEnds = [];
  let records = 0;
  const page = async (filter) => {
    const result = await statuses.getList(1, perPage, { filter: filter + own, sort: "updated,id", skipTotal: true });
    pageEnds.push(Number(process.hrtime.bigint() - started) / 1e6);
    records += result.items.length;
    return result;
  };
  const walk = async (cursor, first) => {
    let result = first ?? (await page(cursor.filter()));
    while (cursor.advance(result.items, result.perPage)) result = await page(cursor.filter());
  };

  let serverDate;
  pb.afterSend = (response, data) => {
    serverDate = response.headers.get("date");
    return data;
  };
  const start = { updated: "2024-01-01 00:00:00", id: "" };
  const trace = process.env.TARN_SDK_TRACE ? (what) => require("fs").appendFileSync(process.env.TARN_SDK_TRACE,
    `${(Number(process.hrtime.bigint() - started) / 1e6).toFixed(0)} ms ${what}\n`) : () => {};
  const first = await page(after(start));
  trace("first page");
  pb.afterSend = undefined;
  let tailFrom = start;
  let tailFirst = first;
  let cut = 0;
  if (first.items.length >= first.perPage && serverDate) {
    const savedBefore = new Date(Date.parse(serverDate) - savingAllowanceMs).toISOString().replace("T", " ");
    const region = `${after(start)} && updated < ${quoted(savedBefore)}${own}`;
    const last = await statuses.getList(1, 1, { filter: region, sort: "-updated,-id", fields: "id,updated", skipTotal: true });
    trace("last record");
    const fetched = bookmarkOf(first.items[first.items.length - 1]);
    if (last.items.length > 0 && isAfter(bookmarkOf(last.items[0]), fetched)) {
      const walks = [];
      let from = start;
      for (const end of evenEnds(fetched, bookmarkOf(last.items[0]), slices)) {
        if (!isAfter(end, from)) continue;
        walks.push(walk(new Cursor(from, end), walks.length === 0 ? first : undefined));
        from = end;
      }
      await Promise.all(walks.map((w, i) => w.then(() => trace(`slice ${i} done`))));
      cut = walks.length;
      tailFrom = from;
      tailFirst = undefined;
    }
  }
  await walk(new Cursor(tailFrom), tailFirst);

  const ms = pageEnds[pageEnds.length - 1];
  const tenth = Math.max(1, Math.floor(pageEnds.length / 10));
  const at = (i) => (i < 0 ? 0 : pageEnds[i]);
  console.log(JSON.stringify({
    records, pages: pageEnds.length, ms, slices: cut,
    firstTenthMs: at(tenth - 1), lastTenthMs: ms - at(pageEnds.length - 1 - tenth),
  }));
})().catch((error) => {
  // An answer with an error status (boundedFetch itself ends the run on a request that failed).
  console.error(error?.status > 0 ? `${error.url} answered ${error.status}: ${error.message}` : String(error));
  process.exit(1);
});
