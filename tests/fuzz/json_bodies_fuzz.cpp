// Request bodies through every decoder of the local API and the documents the
// launcher reads: none may crash, and whatever decodes must encode again.
#include "install/maintenance.h"
#include "install/manifest.h"
#include "localapi/json.h"
#include "publish/requests.h"
#include "selfupdate/release.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    if (auto object = decodeObject(body)) {
        for (const char* name : {"token", "error", "dir", "file", "kind"}) {
            (void)textMember(*object, name);
            (void)integerMember(*object, name);
            (void)boolMember(*object, name);
        }
        const std::string again = encodeJSON(*object);
        if (!decodeJSON(again)) std::abort();
    }
    (void)decodePublishRequest(body);
    (void)decodeLauncherUploadRequest(body);
    (void)decodePickKind(body);
    (void)playToken(body);
    (void)decodeLauncherRelease(body);
    (void)parseManifest(body);
    return 0;
}
