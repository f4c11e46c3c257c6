#include "localapi/router.h"

#include "localapi/answers.h"

void Router::add(std::string path, Handler handler) {
    routes_[std::move(path)] = std::move(handler);
}

void Router::dispatch(const Request& req, Response& res) const {
    auto it = routes_.find(req.path);
    if (it == routes_.end()) it = routes_.find("/");
    if (it == routes_.end()) return errorAnswer(res, 404, "404 page not found");
    it->second(req, res);
}
