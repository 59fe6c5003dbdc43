// Reads the benchmark's JSON results: a small JSON reader and the mapping onto BenchResults.
#include "tools/benchreport/BenchResults.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Reads a benchmark results file into memory, parses it as JSON and copies the known parts into
// flat lists for the report. The reader builds a tree of values by recursive descent, moving one
// shared position through the text. The mapping step then walks the root object's fields in file
// order. Failures come back as false with a reason, to which the file-reading entry adds the path.
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    // Also set to 1 for true and left 0 for false, so boolean settings read as numbers.
    double number = 0;
    // For a number this keeps the spelling in the file, so "60.10" is not reformatted.
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> fields;
};

// Recursive descent over the whole text; nesting is bounded so a hostile file cannot exhaust
// the stack.
class Reader {
  public:
    // Keeps a reference, so the text must outlive the reader.
    explicit Reader(const std::string& text) : s_(text) {}

    bool Document(Json* out, std::string* error) {
        // The comma expression skips trailing blanks before testing for the end, so extra text is
        // an error. For "{} x" the value ends at 2, the blank moves the position to 3, and byte 3
        // is reported.
        if (!Value(out, 0) || (Space(), pos_ != s_.size())) {
            char where[64];
            snprintf(where, sizeof where, "not valid JSON at byte %zu", pos_);
            *error = where;
            return false;
        }
        return true;
    }

  private:
    static constexpr int kMaxDepth = 32;
    const std::string& s_;
    size_t pos_ = 0;

    void Space() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
            ++pos_;
    }
    // Skips blanks even when the character does not match; callers rely on that between tokens.
    bool Eat(char c) {
        Space();
        if (pos_ < s_.size() && s_[pos_] == c) return ++pos_, true;
        return false;
    }
    bool Word(const char* w) {
        size_t n = 0;
        while (w[n]) ++n;
        // Near the end of the text compare sees fewer than n characters and reports a difference,
        // so a cut-off word fails.
        if (s_.compare(pos_, n, w) != 0) return false;
        pos_ += n;
        return true;
    }
    bool Str(std::string* out) {
        if (!Eat('"')) return false;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            char c = s_[pos_++];
            if (c == '\\') {
                if (pos_ >= s_.size()) return false;
                char e = s_[pos_++];
                if (e == 'n')
                    c = '\n';
                else if (e == 't')
                    c = '\t';
                else if (e == 'r')
                    c = '\r';
                else if (e == 'u') {
                    if (pos_ + 4 > s_.size()) return false;
                    c = char(std::strtol(s_.substr(pos_, 4).c_str(), nullptr, 16) & 0x7f);
                    pos_ += 4;
                } else
                    c = e;
            }
            out->push_back(c);
        }
        // False when the text ends before the closing quote; otherwise the quote is consumed.
        return pos_ < s_.size() && s_[pos_++] == '"';
    }
    bool Value(Json* v, int depth) {
        // The root has depth 0, so 33 nested arrays are accepted and the 34th is refused.
        if (depth > kMaxDepth) return false;
        Space();
        if (pos_ >= s_.size()) return false;
        const char c = s_[pos_];
        if (c == '"') return v->kind = Json::String, Str(&v->text);
        if (c == '{') {
            ++pos_;
            v->kind = Json::Object;
            if (Eat('}')) return true;
            do {
                std::pair<std::string, Json> field;
                // After a comma another key is required, so a trailing comma is an error, as it is
                // in arrays.
                if (!Str(&field.first) || !Eat(':') || !Value(&field.second, depth + 1)) return false;
                v->fields.push_back(std::move(field));
            } while (Eat(','));
            return Eat('}');
        }
        if (c == '[') {
            ++pos_;
            v->kind = Json::Array;
            if (Eat(']')) return true;
            do {
                // The element is added first and filled in place, which avoids moving a finished
                // subtree.
                v->items.emplace_back();
                if (!Value(&v->items.back(), depth + 1)) return false;
            } while (Eat(','));
            return Eat(']');
        }
        if (Word("true")) return v->kind = Json::Bool, v->number = 1, true;
        if (Word("false")) return v->kind = Json::Bool, true;
        // The kind is already Null by default.
        if (Word("null")) return true;
        const char* start = s_.c_str() + pos_;
        char* end = nullptr;
        v->number = std::strtod(start, &end);
        // Nothing consumed means the character starts no known value, such as a stray bracket.
        if (end == start) return false;
        v->kind = Json::Number;
        v->text.assign(start, size_t(end - start));
        pos_ += size_t(end - start);
        return true;
    }
};

// Elements that are not numbers are dropped, so the result can be shorter than the array.
std::vector<double> Numbers(const Json& array) {
    std::vector<double> out;
    out.reserve(array.items.size());
    for (const Json& item : array.items)
        if (item.kind == Json::Number) out.push_back(item.number);
    return out;
}

} // namespace

std::string BenchResults::Text(const char* key) const {
    // The first match wins when a key occurs twice.
    for (const auto& f : fields)
        if (f.first == key) return f.second;
    return "";
}

double BenchResults::Number(const char* key) const {
    const std::string t = Text(key);
    // Text that does not begin with a number also yields 0, so callers cannot tell it from a real
    // zero.
    return t.empty() ? 0.0 : std::strtod(t.c_str(), nullptr);
}

bool ParseBenchResults(const std::string& text, BenchResults* out, std::string* error) {
    Json root;
    // Until the text is accepted as a JSON object, *out is left as it was.
    if (!Reader(text).Document(&root, error)) return false;
    if (root.kind != Json::Object) return *error = "not a results object", false;
    *out = BenchResults();
    for (const auto& [key, value] : root.fields) {
        // Scalars stay text here and are converted on demand by Number. Top-level booleans, nulls
        // and unrecognised arrays or objects are ignored.
        if (value.kind == Json::String || value.kind == Json::Number)
            out->fields.push_back({key, value.text});
        else if (key == "settings" && value.kind == Json::Object) {
            for (const auto& [name, v] : value.fields) out->settings.push_back({name, v.number});
        } else if (key == "passes" && value.kind == Json::Array) {
            for (const Json& pass : value.items) {
                std::string name;
                double ms = 0, screens = 0;
                for (const auto& [k, v] : pass.fields) {
                    if (k == "name") name = v.text;
                    if (k == "ms") ms = v.number;
                    if (k == "screens") screens = v.number;
                }
                // Both lists grow together, with 0 for a missing "screens", so one index serves
                // both.
                out->passes.push_back({name, ms});
                out->passScreens.push_back(screens);
            }
        } else if (key == "frame_ms" && value.kind == Json::Array)
            out->frameMs = Numbers(value);
        else if (key == "movie_clock" && value.kind == Json::Array)
            out->movieClock = Numbers(value);
    }
    return true;
}

bool ReadBenchResults(const std::string& path, BenchResults* out, std::string* error) {
    // The deleter closes the file on each return path; it is not called for a null pointer.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) return *error = "cannot read " + path, false;
    std::string text;
    char chunk[65536];
    size_t n;
    // Results files are small (a few hundred kB for a long run); a bound keeps a wrong path sane.
    constexpr size_t kMaxBytes = size_t(256) << 20;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
        text.append(chunk, n);
        // Checked after each chunk, so memory use passes the bound by at most one 64 KiB chunk.
        if (text.size() > kMaxBytes) return *error = path + ": too large for a results file", false;
    }
    if (!ParseBenchResults(text, out, error)) return *error = path + ": " + *error, false;
    return true;
}
