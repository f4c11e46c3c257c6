#pragma once
// The two answer forms of the local API, and the answer without content.
#include "localapi/http.h"
#include "localapi/json.h"

#include <string>

// Status, plain-text headers and the message followed by a line feed.
void errorAnswer(Response& res, int status, const std::string& message);

// 200 with the value as one JSON document ("no-store").
void writeJSON(Response& res, const Json& value);

// 204 without a body or extra headers.
void noContent(Response& res);
