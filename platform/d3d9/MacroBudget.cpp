#include "platform/d3d9/MacroBudget.h"

#include "platform/d3d9/HlslTokens.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

namespace d3d9 {
namespace {

struct Macro {
    bool functionLike = false;
    std::vector<std::string> parameters;
    std::vector<Token> body;
};

// What one macro can become: `weight` tokens apart from its arguments,
// each argument at most `factor` times over, and whether the expansion may
// end with a function-like name that takes the group after it.
struct Growth {
    double weight = 1;
    double factor = 1;
    bool tail = false;
    std::size_t nesting = 0;  // macro uses within macro uses that the expansion holds
};

// The preprocessor's work grows with the square of how deeply macro uses
// nest inside one another's arguments and bodies, whatever their size.
constexpr std::size_t kMaxMacroNesting = 64;

// Macros that use each other are worked out again for every macro open
// around them (inside its own expansion a name stays as it is), which grows
// with the ways they can be reached: a bound on how often that happens.
constexpr std::size_t kMaxWorkings = 20000;

// Whether `name` can be what a paste makes of `pattern`: its literal text,
// with kArgument wherever an argument's text goes.
constexpr char kArgument = '\x01';

bool CanBe(const std::string& name, const std::string& pattern)
{
    std::size_t n = 0, p = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == kArgument) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == kArgument)
        ++p;
    return p == pattern.size();
}

bool Pastable(const Token& t)
{
    return t.text != "(" && t.text != ")" && t.text != "##";
}

class Budget {
public:
    Budget(std::map<std::string, std::vector<Macro>> macros, double limit, std::string* reason)
        : m_macros(std::move(macros)), m_limit(limit), m_reason(reason)
    {
    }

    // Works out every macro's growth. A name left at the end of an expansion
    // takes the group after it with the largest factor, which depends on the
    // growths themselves: repeated until that factor stops rising.
    bool Prepare()
    {
        for (std::size_t round = 0; round <= m_macros.size() + 1; ++round) {
            m_growth.clear();
            m_workings = 0;
            double largest = 1;
            for (const auto& [name, definitions] : m_macros) {
                Growth g;
                if (!Of(name, &g))
                    return false;
                if (definitions.front().functionLike)
                    largest = std::max(largest, g.factor);
            }
            if (largest <= m_largestFactor)
                return true;
            if (largest > m_limit)
                return TooLarge();
            m_largestFactor = largest;
        }
        return TooLarge();
    }

    // Tokens out of a sequence; per parameter of `owner` (when given), the
    // times it is copied.
    bool Scan(const std::vector<Token>& tokens, const std::string& owner, const Macro* ownerMacro, double* weight,
              std::vector<double>* parameterCopies, std::size_t* nesting)
    {
        *nesting = 0;
        struct Group {
            double multiplier;  // outside the group
            int depth;
            bool tail;  // what the call leaves may end with a function-like name
        };
        std::vector<Group> groups;
        double multiplier = 1;
        int depth = 0;
        double pendingFactor = 0;  // a group opening now is a call's arguments, copied this often
        bool pendingTail = false;
        *weight = 0;
        // Counts a use of macros that may grow as `g`, `called` when its
        // arguments follow.
        const auto use = [&](const Growth& g, bool called) {
            *weight += multiplier * g.weight;
            *nesting = std::max(*nesting, groups.size() + 1 + g.nesting);
            if (*nesting > kMaxMacroNesting) {
                *m_reason = "error: macro uses nest deeper than " + std::to_string(kMaxMacroNesting) + " levels\n";
                return false;
            }
            // A call's arguments are copied by its factor; a name that may be
            // left at the end of the expansion takes the next group itself.
            pendingFactor = called ? g.factor : (g.tail ? m_largestFactor : 0);
            pendingTail = g.tail;
            return *weight <= m_limit || TooLarge();
        };
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const Token& t = tokens[i];
            const bool opens = t.text == "(";
            if (ownerMacro && i + 2 < tokens.size() && tokens[i + 1].text == "##" && Pastable(t) &&
                Pastable(tokens[i + 2])) {
                // Pasting makes one token of its operands; the arguments
                // among them go in as they are, and the token made may
                // name any macro it can spell.
                std::string pattern;
                for (;; i += 2) {
                    const Token& operand = tokens[i];
                    const auto p =
                        std::find(ownerMacro->parameters.begin(), ownerMacro->parameters.end(), operand.text);
                    if (operand.identifier && p != ownerMacro->parameters.end()) {
                        (*parameterCopies)[static_cast<std::size_t>(p - ownerMacro->parameters.begin())] += multiplier;
                        pattern += kArgument;
                    } else {
                        pattern += operand.text;
                    }
                    if (i + 2 >= tokens.size() || tokens[i + 1].text != "##" || !Pastable(tokens[i + 2]))
                        break;
                }
                Growth made{1, 1, false, 0};
                bool functionLike = false;
                for (const auto& [name, definitions] : m_macros) {
                    if (name == owner || !CanBe(name, pattern))
                        continue;
                    Growth g;
                    if (!Of(name, &g))
                        return false;
                    made = {std::max(made.weight, g.weight), std::max(made.factor, g.factor), made.tail || g.tail,
                            std::max(made.nesting, g.nesting)};
                    functionLike = functionLike || definitions.front().functionLike;
                }
                if (!use(made, functionLike && i + 1 < tokens.size() && tokens[i + 1].text == "("))
                    return false;
                continue;
            }
            if (opens) {
                ++depth;
                if (pendingFactor > 0) {
                    groups.push_back({multiplier, depth, pendingTail});
                    multiplier *= pendingFactor;
                }
                pendingFactor = 0;
                pendingTail = false;
                *weight += multiplier;
                continue;
            }
            if (t.text == ")") {
                *weight += multiplier;
                bool tail = false;
                if (!groups.empty() && groups.back().depth == depth) {
                    multiplier = groups.back().multiplier;
                    tail = groups.back().tail;
                    groups.pop_back();
                }
                --depth;
                pendingFactor = tail ? m_largestFactor : 0;
                pendingTail = tail;
                continue;
            }
            pendingFactor = 0;
            pendingTail = false;
            if (ownerMacro && t.identifier) {
                const auto p = std::find(ownerMacro->parameters.begin(), ownerMacro->parameters.end(), t.text);
                if (p != ownerMacro->parameters.end()) {
                    (*parameterCopies)[static_cast<std::size_t>(p - ownerMacro->parameters.begin())] += multiplier;
                    // The argument may be a function-like name.
                    pendingFactor = m_largestFactor;
                    pendingTail = true;
                    continue;
                }
            }
            if (!t.identifier || t.text == owner || m_macros.find(t.text) == m_macros.end()) {
                *weight += multiplier;
                continue;
            }
            Growth g;
            if (!Of(t.text, &g) ||
                !use(g, m_macros[t.text].front().functionLike && i + 1 < tokens.size() && tokens[i + 1].text == "("))
                return false;
        }
        return *weight <= m_limit || TooLarge();
    }

private:
    bool TooLarge()
    {
        *m_reason = "error: the macros expand beyond " + std::to_string(static_cast<long long>(m_limit)) + " tokens\n";
        return false;
    }

    // The growth of a name over all its definitions. Inside its own
    // expansion a name is left as it is, as the preprocessor leaves it; a
    // growth that met a name open further out holds only while the names
    // around it are open, and is kept only for the uses beside it.
    bool Of(const std::string& name, Growth* out)
    {
        if (const auto known = m_growth.find(name); known != m_growth.end()) {
            *out = known->second;
            return true;
        }
        if (!m_besides.empty())
            if (const auto known = m_besides.back().find(name); known != m_besides.back().end()) {
                m_lowestMet = std::min(m_lowestMet, known->second.second);
                *out = known->second.first;
                return true;
            }
        if (const auto open = m_open.find(name); open != m_open.end()) {
            m_lowestMet = std::min(m_lowestMet, open->second);
            *out = Growth{1, 1, m_macros[name].front().functionLike, 0};
            return true;
        }
        if (++m_workings > kMaxWorkings) {
            *m_reason = "error: macro '" + name + "' uses other macros in more ways than are followed\n";
            return false;
        }
        const std::size_t depth = m_open.size();
        const std::size_t outerLowest = m_lowestMet;
        m_open[name] = depth;
        m_lowestMet = depth;
        m_besides.emplace_back();
        Growth total{0, 1, false};
        for (const Macro& m : m_macros[name]) {
            double weight = 0;
            std::vector<double> copies(m.parameters.size(), 0);
            std::size_t nesting = 0;
            if (!Scan(m.body, name, &m, &weight, &copies, &nesting))
                return false;
            total.nesting = std::max(total.nesting, nesting);
            total.weight = std::max(total.weight, std::max(weight, 1.0));
            for (double c : copies)
                total.factor = std::max(total.factor, c);
            if (!m.body.empty()) {
                const Token& last = m.body.back();
                const auto named = m_macros.find(last.text);
                const bool parameter =
                    std::find(m.parameters.begin(), m.parameters.end(), last.text) != m.parameters.end();
                Growth lastGrowth;
                total.tail = total.tail || parameter ||
                             (last.identifier && last.text != name && named != m_macros.end() &&
                              (named->second.front().functionLike || (Of(last.text, &lastGrowth) && lastGrowth.tail)));
            }
        }
        m_open.erase(name);
        m_besides.pop_back();
        if (m_lowestMet >= depth)
            m_growth[name] = total;
        else if (!m_besides.empty())
            m_besides.back()[name] = {total, m_lowestMet};
        m_lowestMet = std::min(outerLowest, m_lowestMet);
        *out = total;
        return true;
    }

    std::map<std::string, std::vector<Macro>> m_macros;
    std::map<std::string, Growth> m_growth;
    std::map<std::string, std::size_t> m_open;  // names being worked out, by depth
    std::size_t m_lowestMet = 0;                // the outermost open name met
    // Per open name, the growths of the names its expansion uses that hold
    // only while it is open, with the outermost open name each met.
    std::vector<std::map<std::string, std::pair<Growth, std::size_t>>> m_besides;
    std::size_t m_workings = 0;
    double m_limit;
    std::string* m_reason;
    double m_largestFactor = 1;
};

} // namespace

bool MacroExpansionWithin(const char* source, std::size_t length, double maxTokens, std::string* reason)
{
    std::map<std::string, std::vector<Macro>> macros;
    std::vector<Token> text;
    for (Line& line : Tokenize(source, length)) {
        std::vector<Token>& t = line.tokens;
        if (t.size() >= 3 && t[0].text == "#" && t[1].text == "define" && t[2].identifier) {
            Macro m;
            std::size_t i = 3;
            if (i < t.size() && t[i].text == "(!") {
                m.functionLike = true;
                for (++i; i < t.size() && t[i].text != ")"; ++i)
                    if (t[i].identifier)
                        m.parameters.push_back(t[i].text);
                ++i;
            }
            if (i < t.size())
                m.body.assign(t.begin() + static_cast<std::ptrdiff_t>(i), t.end());
            macros[t[2].text].push_back(std::move(m));
        } else {
            text.insert(text.end(), t.begin(), t.end());
        }
    }
    // A name defined both ways counts as function-like whenever one of its
    // definitions is.
    for (auto& [name, definitions] : macros)
        for (const Macro& m : definitions)
            if (m.functionLike)
                definitions.front().functionLike = true;
    Budget budget(std::move(macros), maxTokens, reason);
    double weight = 0;
    std::size_t nesting = 0;
    return budget.Prepare() && budget.Scan(text, std::string(), nullptr, &weight, nullptr, &nesting);
}

} // namespace d3d9
