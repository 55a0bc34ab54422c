#pragma once
// The process's shared HTTP cookie storage: which cookies it accepts. The system starts with
// cookies of the main document's domain only.
enum class CookieAcceptPolicy { Always, Never, OnlyFromMainDocumentDomain };

void HttpCookieStorageSetAcceptPolicy(CookieAcceptPolicy policy);
CookieAcceptPolicy HttpCookieStorageAcceptPolicy();
