/// A company record names the user who recorded it, whatever the request says, so that only
/// that owner can attach their account to it.
onRecordBeforeCreateRequest((e) => {
  const auth = e.httpContext.get("authRecord");
  e.record.set("owner", auth ? auth.id : "");
}, "company_info");
