// The platform server's request handling, path by path, in the process: an input is a flags byte, a path
// below "v1.2/", a newline and the body. The store holds app 1 and user "1", signed in; flag bit 0 sends that
// user's session, bits 1 to 3 a wrong method, content type or encoding. What must hold:
// - every reply is a JSON envelope whose "result" is the reply's and whose status goes with it;
// - a request the server refuses leaves the store byte-for-byte as it was;
// - no request finds the store failing (the store is sound: a failure would be the server's own fault);
// - what is journalled is the body with the app password masked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/codec/json_record.h"
#include "servers/platform/service.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/platform_store.h"

namespace {

std::string session;

fuzzstore::Stores& Stores() {
    static fuzzstore::Stores stores([](platform::Store& store) {
        platform::Service service(store, [] { return fuzzstore::kNowMs; });
        platform::ApiRequest r;
        r.path = "user/getUniqID";
        r.body = R"({"appid":"1","apppw":"1234","appver":"0.1","appvc":"1","country":"kr","language":"ko",
            "dmodel":"","dos":"","market":"20","scrwidth":"0","scrheight":"0","uniqid":"","cmd":"8",
            "keyword":"fuzz-device","email":""})";
        auto reply = engine::ParseJson(service.Handle(r).body);
        FUZZ_CHECK(reply && reply->value("uniqid", "") == "1");
        session = reply->value("session_key", "");
    });
    return stores;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Stores();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t newline = rest.find('\n');
    if (newline == std::string::npos) return 0;

    platform::ApiRequest request;
    request.path = rest.substr(0, newline);
    request.body = rest.substr(newline + 1);
    if (flags & 1) request.authorization = "Bearer " + session;
    if (flags & 2) request.method = "GET";
    if (flags & 4) request.contentType = "text/plain";
    if (flags & 8) request.contentEncoding = "gzip";

    platform::Store& store = Stores().Fresh();
    platform::Service service(store, [] { return fuzzstore::kNowMs; });
    const platform::ApiReply reply = service.Handle(request);

    FUZZ_CHECK(reply.problem.empty());
    FUZZ_CHECK(reply.result != platform::kStorageDown);
    FUZZ_CHECK(reply.status == platform::StatusForResult(reply.result));
    auto envelope = engine::ParseJson(reply.body);
    FUZZ_CHECK(envelope && envelope->is_object());
    auto result = envelope->find("result");
    FUZZ_CHECK(result != envelope->end() && result->is_number() &&
               result->get<double>() == static_cast<double>(reply.result));
    if (!reply.accepted) {
        FUZZ_CHECK(reply.result < 0);
        FUZZ_CHECK(reply.journal.empty());
        FUZZ_CHECK(fuzzstore::Dump(store) == Stores().templateDump());
        return 0;
    }
    auto journal = engine::ParseJson(reply.journal);
    FUZZ_CHECK(journal && journal->is_object());
    FUZZ_CHECK(journal->value("apppw", "") == "***");
    return 0;
}
