#pragma once
// Exact-path routes; "/" takes every path that no other route names.
#include "localapi/http.h"

#include <map>
#include <string>

class Router {
public:
    void add(std::string path, Handler handler);
    void dispatch(const Request& req, Response& res) const;

private:
    std::map<std::string, Handler, std::less<>> routes_;
};
