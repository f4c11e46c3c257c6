#pragma once
#include "localapi/http.h"

#include <string>
#include <string_view>

// The dialog program's output without the white space around it.
std::string trimmedPath(std::string_view output);

// /api/pick: shows a dialog and answers the chosen path, empty for none.
void apiPick(const Request& req, Response& res);
