// The sample game: writes one JSON line to game.log beside itself with where it
// was started, its arguments and what config.json held, then stays a moment so
// that two starts are two running games. Tests and a person read the log.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char* hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string utf8(const std::filesystem::path& p) {
    const auto s = p.u8string();
    return std::string(s.begin(), s.end());
}

std::string readFile(const std::filesystem::path& p, bool& found) {
    std::ifstream in(p, std::ios::binary);
    found = static_cast<bool>(in);
    std::ostringstream text;
    if (found) text << in.rdbuf();
    return text.str();
}
}  // namespace

int main(int argc, char** argv) {
    std::error_code ec;
    const auto cwd = std::filesystem::current_path(ec);
    const auto self = std::filesystem::absolute(argv[0], ec);
    const auto home = self.parent_path();
    bool hasConfig = false;
    const std::string config = readFile(home / "config.json", hasConfig);

    std::string line =
        "{\"cwd\":" + quoted(utf8(cwd)) + ",\"exe\":" + quoted(utf8(self)) + ",\"args\":[";
    for (int i = 1; i < argc; ++i) line += (i > 1 ? "," : "") + quoted(argv[i]);
    line += "],\"config\":" + (hasConfig ? quoted(config) : std::string("null")) + "}\n";
    {
        std::ofstream log(home / "game.log", std::ios::binary | std::ios::app);
        log << line;
    }
    const char* stay = std::getenv("ZAVU_SAMPLEGAME_SECONDS");
    std::this_thread::sleep_for(std::chrono::seconds(stay ? std::atoi(stay) : 3));
    return 0;
}
