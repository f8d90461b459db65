// Assembler for vs.1.1 and ps.1.4 program text (see ShaderAssembler.h for the language).
#include "gfx/ShaderAssembler.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace ShaderToken;

namespace {

// Carries a message from wherever a check fails up to Assembler::run, which puts the line number
// in front and turns it into a return code.
struct AsmError {
  std::string message;
};

// Being noreturn, it lets the parsing code go on after a failed check as if the condition held,
// with no error value to pass back.
[[noreturn]] void fail(const std::string& message) { throw AsmError{message}; }

// The values are bits, so that an OpInfo entry can name both program types while program_ holds
// one, and a single AND tells whether an instruction is available.
enum Program : unsigned { kVertex = 1, kPixel = 2 };

// Decides which rules parseStatement applies: where the instruction may stand, which slot count it
// uses up, and whether it takes modifiers or can be co-issued.
enum class Kind { Arith, Texture, Def, Phase, Nop };

// One row of the instruction table. sources leaves out the destination, so the operand count is
// sources plus one when hasDst is set; def gets four more for its numbers.
struct OpInfo {
  const char* name;
  uint32_t opcode;
  int sources;
  bool hasDst;
  unsigned programs;
  Kind kind;
};

// Names are lower case because the mnemonic is lowered before the lookup. texkill and texdepth
// list no sources: their one register is parsed and encoded as a destination. The matrix macros
// are emitted as single instructions, and their expansion matters just for the slot count.
const OpInfo kOps[] = {
    {"nop", kNop, 0, false, kVertex | kPixel, Kind::Nop},
    {"mov", kMov, 1, true, kVertex | kPixel, Kind::Arith},
    {"add", kAdd, 2, true, kVertex | kPixel, Kind::Arith},
    {"sub", kSub, 2, true, kVertex | kPixel, Kind::Arith},
    {"mad", kMad, 3, true, kVertex | kPixel, Kind::Arith},
    {"mul", kMul, 2, true, kVertex | kPixel, Kind::Arith},
    {"dp3", kDp3, 2, true, kVertex | kPixel, Kind::Arith},
    {"dp4", kDp4, 2, true, kVertex | kPixel, Kind::Arith},
    {"rcp", kRcp, 1, true, kVertex, Kind::Arith},
    {"rsq", kRsq, 1, true, kVertex, Kind::Arith},
    {"min", kMin, 2, true, kVertex, Kind::Arith},
    {"max", kMax, 2, true, kVertex, Kind::Arith},
    {"slt", kSlt, 2, true, kVertex, Kind::Arith},
    {"sge", kSge, 2, true, kVertex, Kind::Arith},
    {"exp", kExp, 1, true, kVertex, Kind::Arith},
    {"expp", kExpp, 1, true, kVertex, Kind::Arith},
    {"log", kLog, 1, true, kVertex, Kind::Arith},
    {"logp", kLogp, 1, true, kVertex, Kind::Arith},
    {"lit", kLit, 1, true, kVertex, Kind::Arith},
    {"dst", kDst, 2, true, kVertex, Kind::Arith},
    {"frc", kFrc, 1, true, kVertex, Kind::Arith},
    {"m4x4", kM4x4, 2, true, kVertex, Kind::Arith},
    {"m4x3", kM4x3, 2, true, kVertex, Kind::Arith},
    {"m3x4", kM3x4, 2, true, kVertex, Kind::Arith},
    {"m3x3", kM3x3, 2, true, kVertex, Kind::Arith},
    {"m3x2", kM3x2, 2, true, kVertex, Kind::Arith},
    {"lrp", kLrp, 3, true, kPixel, Kind::Arith},
    {"cnd", kCnd, 3, true, kPixel, Kind::Arith},
    {"cmp", kCmp, 3, true, kPixel, Kind::Arith},
    {"bem", kBem, 2, true, kPixel, Kind::Arith},
    {"texld", kTex, 1, true, kPixel, Kind::Texture},
    {"texcrd", kTexCoord, 1, true, kPixel, Kind::Texture},
    {"texkill", kTexKill, 0, true, kPixel, Kind::Texture},
    {"texdepth", kTexDepth, 0, true, kPixel, Kind::Texture},
    {"def", kDef, 0, true, kVertex | kPixel, Kind::Def},
    {"phase", kPhase, 0, false, kPixel, Kind::Phase},
};

// Register names as written: the letter part of the name.
enum class RegName { Temp, Input, Const, Addr, Texture, Pos, Fog, Pts, Color, TexOut };

// parseReg fills in everything but type, which bindType sets because the same name has a different
// type or range in each program. For oPos, oFog and oPts bindType supplies the number too.
struct Reg {
  RegName name;
  uint32_t type;
  uint32_t number;
  bool relative;
  std::string text;  // as written, for messages
};

// negate and complement exclude each other, since parseSrc reads either a leading '-' or a leading
// '1-'. negate may go with a modifier; checkSrc then folds the two into one code.
struct Src {
  Reg reg;
  uint32_t swizzle;  // 8 bits
  bool hasSwizzle;
  bool negate;
  bool complement;
  std::string modifier;  // "bias", "bx2", "x2", "dz", "db", "dw", "da" or empty
};

// hasMask is kept apart from mask because a written .xyzw gives 0xF just as no mask does, and def
// has to refuse the first while accepting the second.
struct Dst {
  Reg reg;
  uint32_t mask;  // 4 bits
  bool hasMask;
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Text echoed in a message, cut so that a long token cannot flood it.
std::string quoted(const std::string& s) {
  constexpr size_t kMaxEcho = 40;
  if (s.size() <= kMaxEcho) return "'" + s + "'";
  return "'" + s.substr(0, kMaxEcho) + "...'";
}

// Instruction slots a vs.1.1 instruction takes (the macros expand to several).
int vertexSlots(const std::string& name) {
  // An unlisted name costs one slot, nop included. Thirty-two m4x4 at four slots each therefore
  // fill the 128 that a vertex program may hold.
  if (name == "exp" || name == "log") return 12;
  if (name == "frc" || name == "m3x3" || name == "m4x3") return 3;
  if (name == "m3x4" || name == "m4x4") return 4;
  if (name == "m3x2") return 2;
  return 1;
}

// A cursor over one operand's text.
class Cursor {
 public:
  explicit Cursor(const std::string& s) : s_(s) {}
  void skipSpace() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
  }
  bool atEnd() {
    skipSpace();
    return p_ >= s_.size();
  }
  // Skips blanks and gives '\0' at the end, so callers can compare the result without testing
  // bounds. The zero cannot be confused with text, because stripComments has already refused
  // control characters.
  char peek() {
    skipSpace();
    return p_ < s_.size() ? s_[p_] : '\0';
  }
  bool accept(char c) {
    if (peek() != c) return false;
    ++p_;
    return true;
  }
  // Letters and digits; no space skipping inside a name.
  std::string ident() {
    skipSpace();
    size_t b = p_;
    while (p_ < s_.size() && isIdentChar(s_[p_])) ++p_;
    return s_.substr(b, p_ - b);
  }
  // The ident directly at the cursor (used after '_' and '.', which bind tightly).
  std::string identHere() {
    // Skips no blanks, so "r0. x" yields an empty name here and the mask or swizzle parser rejects
    // it.
    size_t b = p_;
    while (p_ < s_.size() && isIdentChar(s_[p_])) ++p_;
    return s_.substr(b, p_ - b);
  }
  bool acceptHere(char c) {
    if (p_ < s_.size() && s_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  std::string rest() {
    skipSpace();
    return s_.substr(p_);
  }

 private:
  // Held by reference, so the operand string must outlive the cursor. The parsers meet this by
  // keeping the cursor as a local beside the operand they were given.
  const std::string& s_;
  size_t p_ = 0;
};

// Four digits at most keep the value at 9999 or below, so the sum cannot overflow. Ranges are
// checked later, by parseReg or bindType, where the program type is known.
uint32_t parseNumber(const std::string& digits, const std::string& context) {
  if (digits.empty() || digits.size() > 4)
    fail("bad register number in " + quoted(context));
  uint32_t n = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) fail("bad register number in " + quoted(context));
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  return n;
}

class Assembler {
 public:
  // The outputs are cleared first and filled by swapping after assemble has finished, so a failed
  // run leaves them empty rather than half written. The members are not reset here, which makes an
  // Assembler good for one run. Returns 0 on success and 1 on failure.
  int run(const char* text, size_t length, std::vector<uint32_t>& tokens, std::string& error,
          std::vector<uint32_t>* constants) {
    tokens.clear();
    error.clear();
    if (constants) constants->clear();
    try {
      assemble(text, length);
    } catch (const AsmError& e) {
      error = "line " + std::to_string(line_) + ": " + e.message;
      return 1;
    } catch (const std::bad_alloc&) {
      error = "line " + std::to_string(line_) + ": out of memory";
      return 1;
    }
    tokens.swap(out_);
    if (constants) constants->swap(constDecl_);
    return 0;
  }

 private:
  unsigned program_ = 0;  // 0 until the version is read
  unsigned line_ = 1;
  bool inBlockComment_ = false;
  // The line where the open block comment began. An unterminated comment is noticed at the end of
  // the text, and the message should point to its start.
  unsigned commentLine_ = 0;
  int phaseTexture_ = 0;  // texture and arithmetic slots used in the current pixel phase
  int phaseSlots_ = 0;
  int vertexSlots_ = 0;   // instruction slots of a vs.1.1 program so far
  bool sawInstruction_ = false;  // anything but def
  bool afterPhase_ = false;
  bool phaseArith_ = false;  // an arithmetic instruction in the current phase
  // This and the next two describe the instruction emitted last, so that a following '+' can be
  // checked against it: whether it may be paired, whether it is already the second half of a pair,
  // and which components it writes.
  bool prevCoIssuable_ = false;
  bool prevCoIssued_ = false;
  uint32_t prevMask_ = 0;
  std::vector<uint32_t> out_;
  // Five tokens for each def of a vertex program, a header and four floats. Pixel programs leave
  // it empty, as their def goes into out_.
  std::vector<uint32_t> constDecl_;

  void assemble(const char* data, size_t size) {
    // A UTF-8 byte order mark is skipped; lines may end in LF, CR LF or CR alone.
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
      data += 3;
      size -= 3;
    }
    // Turning each line end into one '\n' lets the loop below look for a single character. CR LF
    // must count once, or line_ would run ahead of the real line.
    std::string normal;
    normal.reserve(size);
    for (size_t i = 0; i < size; ++i) {
      if (data[i] == '\r') {
        normal += '\n';
        if (i + 1 < size && data[i + 1] == '\n') ++i;
      } else {
        normal += data[i];
      }
    }
    const char* text = normal.data();
    const size_t length = normal.size();
    size_t pos = 0;
    while (true) {
      size_t end = pos;
      while (end < length && text[end] != '\n') ++end;
      std::string statement = stripComments(text + pos, end - pos);
      statement = trim(statement);
      if (!statement.empty()) parseStatement(statement);
      // The test stands before the increment, so a last line without a line end is still parsed
      // and an error in it keeps its own number.
      if (end >= length) break;
      pos = end + 1;
      ++line_;
    }
    if (inBlockComment_) {
      line_ = commentLine_;
      fail("unterminated /* comment");
    }
    if (program_ == 0) {
      line_ = 1;
      fail("missing program version (vs.1.1 or ps.1.4)");
    }
    out_.push_back(kEnd);
  }

  std::string stripComments(const char* s, size_t n) {
    std::string out;
    size_t i = 0;
    while (i < n) {
      if (inBlockComment_) {
        if (s[i] == '*' && i + 1 < n && s[i + 1] == '/') {
          inBlockComment_ = false;
          out += ' ';
          i += 2;
        } else {
          ++i;
        }
        continue;
      }
      char c = s[i];
      if (c == ';' || (c == '/' && i + 1 < n && s[i + 1] == '/')) break;
      if (c == '/' && i + 1 < n && s[i + 1] == '*') {
        inBlockComment_ = true;
        commentLine_ = line_;
        i += 2;
        continue;
      }
      if (c == '\r' || c == '\t') c = ' ';
      unsigned char u = static_cast<unsigned char>(c);
      // Text inside comments is skipped before this check and may hold any bytes. Outside them
      // only printable ASCII remains, with tabs already turned into blanks, which is why trim and
      // parseStatement look for ' ' alone.
      if (u < 0x20 || u >= 0x7F) fail("unexpected character (code " + std::to_string(u) + ")");
      out += c;
      ++i;
    }
    return out;
  }

  static std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
  }

  // Sets program_, on which later checks depend, and puts the version token first in out_. A short
  // word starting with vs or ps, such as "ps.1.1", is reported as an unsupported version; "mov r0,
  // c0" gets the message that a version is expected.
  void parseVersion(const std::string& statement) {
    std::string v = lower(statement);
    if (v == "vs.1.1" || v == "vs_1_1") {
      program_ = kVertex;
      out_.push_back(kVertexVersion11);
    } else if (v == "ps.1.4" || v == "ps_1_4") {
      program_ = kPixel;
      out_.push_back(kPixelVersion14);
    } else if ((v.rfind("vs", 0) == 0 || v.rfind("ps", 0) == 0) && v.size() <= 8 &&
               v.find(' ') == std::string::npos) {
      fail("unsupported program version " + quoted(statement) + " (vs.1.1 or ps.1.4 expected)");
    } else {
      fail("expected the program version (vs.1.1 or ps.1.4) before " + quoted(statement));
    }
  }

  // Handles one statement: splits off the mnemonic and its modifiers, checks order and slot
  // limits, parses the operands, and appends the tokens last, when every check has passed. The
  // first statement goes to parseVersion instead.
  void parseStatement(const std::string& statement) {
    if (program_ == 0) {
      parseVersion(statement);
      return;
    }
    size_t p = 0;
    bool coIssue = false;
    if (statement[0] == '+') {
      coIssue = true;
      p = 1;
      while (p < statement.size() && statement[p] == ' ') ++p;
    }
    size_t b = p;
    while (p < statement.size() && (isIdentChar(statement[p]) || statement[p] == '_' || statement[p] == '.')) ++p;
    std::string mnemonic = lower(statement.substr(b, p - b));
    if (mnemonic.empty()) fail("expected an instruction, found " + quoted(statement));
    if (p < statement.size() && statement[p] != ' ')
      fail("unexpected " + quoted(std::string(1, statement[p])) + " after " + quoted(mnemonic));
    std::string operands = trim(statement.substr(p));

    std::vector<std::string> parts;
    size_t underscore = mnemonic.find('_');
    // "mul_x2_sat" gives the name "mul" and the parts "x2" and "sat". A trailing underscore gives
    // an empty part, which fails below as an unknown modifier.
    std::string name = mnemonic.substr(0, underscore);
    if (underscore != std::string::npos) {
      size_t q = underscore + 1;
      while (true) {
        size_t next = mnemonic.find('_', q);
        parts.push_back(mnemonic.substr(q, next == std::string::npos ? std::string::npos : next - q));
        if (next == std::string::npos) break;
        q = next + 1;
      }
    }
    // A repeated version would otherwise be called an unknown instruction. "vs.1.1" keeps its dots
    // in name, while "vs_1_1" was split at the underscores, so both spellings have to be tested.
    if (name.rfind("vs", 0) == 0 || name.rfind("ps", 0) == 0) {
      if (name.find('.') != std::string::npos || mnemonic.find('_') != std::string::npos)
        fail("the program version may appear only once, as the first statement");
    }
    const OpInfo* op = nullptr;
    for (const OpInfo& o : kOps)
      if (name == o.name) op = &o;
    if (!op) fail("unknown instruction " + quoted(name));
    const char* programName = program_ == kVertex ? "vs.1.1" : "ps.1.4";
    if (!(op->programs & program_))
      fail(quoted(name) + " is not a " + std::string(programName) + " instruction");

    // Instruction modifiers.
    uint32_t shift = 0;
    bool saturate = false;
    for (const std::string& m : parts) {
      // The code is a signed power of two in four bits: x2, x4 and x8 are 1, 2 and 3, while d2, d4
      // and d8 are -1, -2 and -3, stored as 15, 14 and 13.
      uint32_t s = 0;
      if (m == "x2") s = 1;
      else if (m == "x4") s = 2;
      else if (m == "x8") s = 3;
      else if (m == "d2") s = 15;
      else if (m == "d4") s = 14;
      else if (m == "d8") s = 13;
      else if (m == "sat") {
        if (saturate) fail("_sat given twice");
        saturate = true;
        continue;
      } else {
        fail("unknown instruction modifier " + quoted("_" + m));
      }
      if (shift) fail("only one of _x2 _x4 _x8 _d2 _d4 _d8 may be given");
      shift = s;
    }
    if (!parts.empty()) {
      if (program_ == kVertex) fail("instruction modifiers are not available in vertex programs");
      if (op->kind != Kind::Arith) fail("instruction modifiers are not allowed on " + quoted(name));
    }

    // Co-issue.
    if (coIssue) {
      if (program_ != kPixel) fail("co-issue '+' is available only in pixel programs");
      if (op->kind != Kind::Arith) fail(quoted(name) + " cannot be co-issued");
      // Refusing a predecessor that is itself co-issued limits a group to two instructions. A nop,
      // a texture instruction or phase in between also breaks the pairing.
      if (!prevCoIssuable_ || prevCoIssued_)
        fail("'+' must follow an arithmetic instruction that is not co-issued itself");
    }

    // Ordering rules.
    if (op->kind == Kind::Def) {
      if (sawInstruction_) fail("def must come before every other instruction");
    } else {
      sawInstruction_ = true;
    }
    // The counts start afresh because the limits hold for each phase. Clearing phaseArith_ lets
    // texture instructions appear again after the arithmetic of the first phase.
    if (op->kind == Kind::Phase) {
      if (afterPhase_) fail("phase may appear only once");
      afterPhase_ = true;
      phaseArith_ = false;
      phaseTexture_ = 0;
      phaseSlots_ = 0;
    }
    // ps.1.4 runs at most 6 texture and 8 arithmetic instructions (a co-issued pair is one)
    // in each phase.
    if (program_ == kVertex && op->kind != Kind::Def && (vertexSlots_ += vertexSlots(name)) > 128)
      fail("a vs.1.1 program holds at most 128 instruction slots (" + quoted(name) + " brings it to " +
           std::to_string(vertexSlots_) + ")");
    if (program_ == kPixel && op->kind == Kind::Texture && ++phaseTexture_ > 6)
      fail("a phase holds at most 6 texture instructions");
    // The count rises only when the tests before it hold, so the '+' half of a pair costs nothing:
    // eight pairs, sixteen statements, still fit in one phase.
    if (program_ == kPixel && op->kind == Kind::Arith && !coIssue && ++phaseSlots_ > 8)
      fail("a phase holds at most 8 arithmetic instructions");
    if (op->kind == Kind::Texture && phaseArith_)
      fail(quoted(name) + " must come before the arithmetic instructions of its phase");
    if (op->kind == Kind::Arith) phaseArith_ = true;

    std::vector<std::string> ops = splitOperands(operands);
    // mad expects 1 + 3 = 4 operands, def 1 + 4 = 5, nop and phase none. The parsing below indexes
    // ops without further checks and relies on this match.
    int expected = (op->hasDst ? 1 : 0) + op->sources + (op->kind == Kind::Def ? 4 : 0);
    if (static_cast<int>(ops.size()) != expected)
      fail(quoted(name) + " takes " + std::to_string(expected) + " operand" + (expected == 1 ? "" : "s") +
           ", found " + std::to_string(ops.size()));

    if (op->kind == Kind::Def) {
      emitDef(ops);
      prevCoIssuable_ = false;
      prevCoIssued_ = false;
      return;
    }

    uint32_t instr = op->opcode | (coIssue ? kCoIssue : 0);
    std::vector<uint32_t> params;
    uint32_t mask = 0xF;
    if (op->hasDst) {
      Dst d = parseDst(ops[0]);
      checkDst(*op, d);
      mask = d.mask;
      uint32_t encodedMask = d.mask;
      // checkDst accepts these scalar outputs whole or as .x. Both spellings are encoded with the
      // full mask, so they produce the same token.
      if (d.reg.name == RegName::Fog || d.reg.name == RegName::Pts) encodedMask = 0xF;
      params.push_back(kParamBit | (d.reg.type << kRegTypeShift) | d.reg.number |
                       (encodedMask << kWriteMaskShift) | ((saturate ? kDstModSaturate : 0) << kDstModShift) |
                       (shift << kDstShiftShift));
    }
    // Kept beside the encoded parameters because the limit on register reads concerns the sources
    // together and can be checked only when the last one is parsed.
    std::vector<Src> sources;
    for (int i = 0; i < op->sources; ++i) {
      Src s = parseSrc(ops[(op->hasDst ? 1 : 0) + i]);
      uint32_t mod = checkSrc(*op, s);
      sources.push_back(s);
      params.push_back(kParamBit | (s.reg.type << kRegTypeShift) | s.reg.number |
                       (s.reg.relative ? kAddrRelative : 0) | (s.swizzle << kSwizzleShift) |
                       (mod << kSrcModShift));
    }
    if (program_ == kVertex) checkVertexReads(sources);

    if (coIssue) {
      // One half must write alpha alone and the other must leave alpha out, in either order. Masks
      // 0x7 and 0x8 (.rgb and .a) pass; 0xF with 0x8 fails, as both would write alpha.
      bool alphaOnly = mask == 0x8, prevAlphaOnly = prevMask_ == 0x8;
      bool noAlpha = (mask & 0x8) == 0, prevNoAlpha = (prevMask_ & 0x8) == 0;
      if (!((alphaOnly && prevNoAlpha) || (prevAlphaOnly && noAlpha)))
        fail("co-issued instructions must write colour (.rgb) and alpha (.a) separately");
    }
    prevCoIssuable_ = op->kind == Kind::Arith && program_ == kPixel;
    prevCoIssued_ = coIssue;
    prevMask_ = mask;

    out_.push_back(instr);
    out_.insert(out_.end(), params.begin(), params.end());
  }

  // No text at all means no operands, which nop and phase need. Once there is text, each comma
  // must have something on both sides, so "r0,,c1" and a trailing comma fail.
  static std::vector<std::string> splitOperands(const std::string& operands) {
    std::vector<std::string> out;
    if (operands.empty()) return out;
    size_t b = 0;
    while (true) {
      size_t c = operands.find(',', b);
      std::string part = trim(operands.substr(b, c == std::string::npos ? std::string::npos : c - b));
      if (part.empty()) fail("missing operand");
      out.push_back(part);
      if (c == std::string::npos) break;
      b = c + 1;
    }
    return out;
  }

  // Where the constant goes depends on the program: a vertex def becomes a declaration in
  // constDecl_ and leaves no trace in out_, while a pixel def is an instruction in the token
  // stream itself.
  void emitDef(const std::vector<std::string>& ops) {
    Dst d = parseDst(ops[0]);
    if (d.reg.name != RegName::Const || d.reg.relative)
      fail("def needs a constant register, found " + quoted(d.reg.text));
    if (d.hasMask) fail("def takes no write mask");
    uint32_t values[4];
    for (int i = 0; i < 4; ++i) values[i] = parseFloat(ops[1 + i]);
    if (program_ == kVertex) {
      // The header declares a run of one constant register starting at the def's register; its
      // four values follow directly.
      constDecl_.push_back((kDeclConstMem << kDeclTokenTypeShift) | (1u << kDeclConstCountShift) | d.reg.number);
      constDecl_.insert(constDecl_.end(), values, values + 4);
    } else {
      out_.push_back(kDef);
      out_.push_back(kParamBit | (kRegConst << kRegTypeShift) | d.reg.number | kWriteMaskAll);
      out_.insert(out_.end(), values, values + 4);
    }
  }

  // Checks the spelling by hand before calling strtof, which would also take forms such as "inf",
  // "nan" and hexadecimal. Blanks are dropped first, so "- 1.5" is read as -1.5. Returns the
  // float's bit pattern, e.g. 0x3F800000 for 1.0.
  static uint32_t parseFloat(const std::string& text) {
    std::string s;
    for (char c : text)
      if (c != ' ') s += c;
    // [+-] digits [. digits] [e [+-] digits] [f]
    size_t i = 0;
    auto digits = [&] {
      size_t b = i;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
      return i - b;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t intDigits = digits();
    size_t fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
      ++i;
      fracDigits = digits();
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, a lone "." does not. An
    // exponent mark then needs at least one digit of its own.
    bool ok = intDigits + fracDigits > 0;
    if (ok && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
      ok = digits() > 0;
    }
    size_t numberEnd = i;
    if (ok && i < s.size() && (s[i] == 'f' || s[i] == 'F')) ++i;
    if (!ok || i != s.size() || s.size() > 64) fail("bad number " + quoted(text));
    float f = std::strtof(s.substr(0, numberEnd).c_str(), nullptr);
    // strtof gives infinity on overflow, so "1e39" is refused here. A value too small for a float
    // passes as zero or a denormal.
    if (!std::isfinite(f)) fail("number out of range " + quoted(text));
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
  }

  // Register name and number, with a relative index for constants.
  Reg parseReg(Cursor& c, const std::string& operand) {
    std::string id = c.ident();
    if (id.empty()) fail("expected a register in " + quoted(operand));
    std::string l = lower(id);
    size_t d = 0;
    while (d < l.size() && std::isalpha(static_cast<unsigned char>(l[d]))) ++d;
    std::string letters = l.substr(0, d), digits = l.substr(d);
    // The name is a placeholder until the chain below sets it. The text is the identifier without
    // any bracket, so messages about c[300] that quote the register show "c".
    Reg r{RegName::Temp, 0, 0, false, id};
    bool numbered = true;
    if (letters == "r") r.name = RegName::Temp;
    else if (letters == "v") r.name = RegName::Input;
    else if (letters == "c") r.name = RegName::Const;
    else if (letters == "a") r.name = RegName::Addr;
    else if (letters == "t") r.name = RegName::Texture;
    else if (letters == "od") r.name = RegName::Color;
    else if (letters == "ot") r.name = RegName::TexOut;
    else if (letters == "opos") { r.name = RegName::Pos; numbered = false; }
    else if (letters == "ofog") { r.name = RegName::Fog; numbered = false; }
    else if (letters == "opts") { r.name = RegName::Pts; numbered = false; }
    else fail("unknown register " + quoted(id));
    if (!numbered && !digits.empty()) fail("unknown register " + quoted(id));
    uint32_t number = 0;
    if (numbered) {
      // "c[5]" may omit the number before the bracket; the base then stays 0 and the index
      // supplies the rest.
      if (digits.empty() && !(r.name == RegName::Const && c.peek() == '['))
        fail("missing register number in " + quoted(id));
      if (!digits.empty()) number = parseNumber(digits, id);
    }
    if (c.peek() == '[') {
      c.accept('[');
      if (r.name != RegName::Const) fail("only constant registers take an index, in " + quoted(operand));
      if (program_ != kVertex) fail("relative addressing is not available in pixel programs");
      bool sawAddr = false, sawTerm = false;
      // The number before the bracket and the terms inside are added together: "c4[a0.x + 3]"
      // gives register 7 with relative set, and "c[4 + 1]" is simply c5.
      uint32_t offset = number;
      do {
        // An immediate ']' leaves the loop with sawTerm unset, which is reported below as an empty
        // index. After a '+' the same bracket is a missing term instead.
        if (c.peek() == ']' && !sawTerm) break;
        std::string term = lower(c.ident());
        if (term.empty()) fail("bad constant index in " + quoted(operand));
        if (std::isdigit(static_cast<unsigned char>(term[0]))) {
          offset += parseNumber(term, operand);
        } else if (term == "a0") {
          if (sawAddr) fail("a0 appears twice in " + quoted(operand));
          sawAddr = true;
          if (!c.acceptHere('.') || lower(c.identHere()) != "x")
            fail("relative addressing uses a0.x, in " + quoted(operand));
        } else {
          fail("bad constant index " + quoted(term) + " in " + quoted(operand));
        }
        // Checked after each term, so a long chain of additions cannot wrap the 32-bit sum back
        // into range. The tighter limit of 256 is applied once the bracket is closed.
        if (offset > 0x7FF) fail("constant index out of range in " + quoted(operand));
        sawTerm = true;
      } while (c.accept('+'));
      if (!c.accept(']')) fail("expected ']' in " + quoted(operand));
      if (!sawTerm) fail("empty constant index in " + quoted(operand));
      r.relative = sawAddr;
      number = offset;
      if (number >= 256)
        fail("constant index " + std::to_string(number) + " is out of range (c0-c255) in " + quoted(operand));
    }
    r.number = number;
    bindType(r);
    return r;
  }

  // Register type and range for the program's version.
  void bindType(Reg& r) {
    // The first number that is too high, so limit 12 allows r0 to r11. The three outputs without a
    // number return early, past the range check, because their number is a fixed code rather than
    // something the text gave.
    uint32_t limit = 0;
    const char* range = "";
    if (program_ == kVertex) {
      switch (r.name) {
        case RegName::Temp: r.type = kRegTemp; limit = 12; range = "r0-r11"; break;
        case RegName::Input: r.type = kRegInput; limit = 16; range = "v0-v15"; break;
        case RegName::Const: r.type = kRegConst; limit = 256; range = "c0-c255"; break;
        case RegName::Addr: r.type = kRegAddr; limit = 1; range = "a0"; break;
        case RegName::Pos: r.type = kRegRastOut; r.number = kRastPosition; return;
        case RegName::Fog: r.type = kRegRastOut; r.number = kRastFog; return;
        case RegName::Pts: r.type = kRegRastOut; r.number = kRastPointSize; return;
        case RegName::Color: r.type = kRegAttrOut; limit = 2; range = "oD0-oD1"; break;
        case RegName::TexOut: r.type = kRegTexCrdOut; limit = 8; range = "oT0-oT7"; break;
        case RegName::Texture: fail("register " + quoted(r.text) + " is not available in vertex programs");
      }
    } else {
      switch (r.name) {
        case RegName::Temp: r.type = kRegTemp; limit = 6; range = "r0-r5"; break;
        case RegName::Input: r.type = kRegInput; limit = 2; range = "v0-v1"; break;
        case RegName::Const: r.type = kRegConst; limit = 8; range = "c0-c7"; break;
        case RegName::Texture: r.type = kRegTexture; limit = 6; range = "t0-t5"; break;
        default: fail("register " + quoted(r.text) + " is not available in pixel programs");
      }
    }
    if (r.number >= limit) fail("register " + quoted(r.text) + " is out of range (" + range + ")");
  }

  // Gives 0 to 3, or 4 when the letter does not fit. set remembers which alphabet the first letter
  // came from (1 for xyzw, 2 for rgba), so a mixture such as ".xg" is refused at the second
  // letter. Callers must start it at 0 for each operand.
  static uint32_t componentIndex(char c, int& set) {
    static const char xyzw[] = "xyzw", rgba[] = "rgba";
    for (int i = 0; i < 4; ++i) {
      if (c == xyzw[i] && set != 2) { set = 1; return static_cast<uint32_t>(i); }
      if (c == rgba[i] && set != 1) { set = 2; return static_cast<uint32_t>(i); }
    }
    return 4;
  }

  // Sets one bit per component, x lowest: ".xz" gives 0x5. Each index must exceed the one before,
  // which rules out repeats and changed order, so ".zx" and ".xx" fail.
  static uint32_t parseMask(const std::string& text) {
    std::string l = lower(text);
    uint32_t mask = 0;
    int set = 0;
    int last = -1;
    if (l.empty() || l.size() > 4) fail("bad write mask " + quoted("." + text));
    for (char ch : l) {
      uint32_t i = componentIndex(ch, set);
      if (i > 3 || static_cast<int>(i) <= last) fail("bad write mask " + quoted("." + text));
      last = static_cast<int>(i);
      mask |= 1u << i;
    }
    return mask;
  }

  // Packs four 2-bit component indices, the first lowest, and repeats the last letter to fill up.
  // ".xy" reads as x, y, y, y and gives 0x54; ".a" gives 0xFF. An empty text is refused first, so
  // comps[k - 1] is valid whenever it is read.
  static uint32_t parseSwizzle(const std::string& text) {
    std::string l = lower(text);
    if (l.empty() || l.size() > 4) fail("bad swizzle " + quoted("." + text));
    uint32_t comps[4];
    int set = 0;
    for (size_t k = 0; k < 4; ++k) {
      if (k < l.size()) {
        comps[k] = componentIndex(l[k], set);
        if (comps[k] > 3) fail("bad swizzle " + quoted("." + text));
      } else {
        comps[k] = comps[k - 1];
      }
    }
    return comps[0] | (comps[1] << 2) | (comps[2] << 4) | (comps[3] << 6);
  }

  Dst parseDst(const std::string& operand) {
    Cursor c(operand);
    char first = c.peek();
    // A destination must begin with a letter, which turns away "-r0" and "1-r0" with a clearer
    // message than the register parser would give.
    if (!std::isalpha(static_cast<unsigned char>(first)))
      fail("source modifiers are not allowed on the destination " + quoted(operand));
    Dst d{parseReg(c, operand), 0xF, false};
    if (d.reg.relative) fail("relative addressing is not allowed on the destination " + quoted(operand));
    if (c.acceptHere('.')) {
      d.mask = parseMask(c.identHere());
      d.hasMask = true;
    }
    if (!c.atEnd()) fail("unexpected " + quoted(c.rest()) + " in destination " + quoted(operand));
    return d;
  }

  Src parseSrc(const std::string& operand) {
    Cursor c(operand);
    Src s{};
    s.swizzle = kNoSwizzle;
    if (c.accept('-')) {
      s.negate = true;
    } else if (c.peek() == '1') {
      // ident reads letters and digits together, so "1r0" comes back whole and fails, while "1-r0"
      // stops at the minus and yields "1".
      if (c.ident() != "1" || !c.accept('-')) fail("bad source " + quoted(operand));
      s.complement = true;
    }
    if (!std::isalpha(static_cast<unsigned char>(c.peek()))) fail("bad source " + quoted(operand));
    s.reg = parseReg(c, operand);
    bool sawModifier = false;
    // Modifier and swizzle may come in either order, "r0_bx2.a" or "r0.a_bx2", each at most once.
    // Both must follow without a blank; anything left over fails at the end check.
    while (true) {
      if (c.acceptHere('_')) {
        if (sawModifier) fail("more than one source modifier in " + quoted(operand));
        sawModifier = true;
        s.modifier = lower(c.identHere());
        const char* known[] = {"bias", "bx2", "x2", "dz", "db", "dw", "da"};
        bool ok = false;
        for (const char* k : known) ok = ok || s.modifier == k;
        if (!ok) fail("unknown source modifier " + quoted("_" + s.modifier) + " in " + quoted(operand));
      } else if (c.acceptHere('.')) {
        if (s.hasSwizzle) fail("more than one swizzle in " + quoted(operand));
        s.hasSwizzle = true;
        s.swizzle = parseSwizzle(c.identHere());
      } else {
        break;
      }
    }
    if (!c.atEnd()) fail("unexpected " + quoted(c.rest()) + " in source " + quoted(operand));
    return s;
  }

  // Applies the rules on what each instruction may write. Vertex programs are dealt with first and
  // return, so the checks after that branch concern pixel programs alone; registers that do not
  // exist in a program were already refused by bindType.
  void checkDst(const OpInfo& op, const Dst& d) {
    const std::string& t = d.reg.text;
    if (program_ == kVertex) {
      switch (d.reg.name) {
        case RegName::Input:
        case RegName::Const: fail("register " + quoted(t) + " cannot be written");
        case RegName::Addr:
          if (op.opcode != kMov) fail("a0 can be written only by mov");
          if (d.mask != 0x1 || !d.hasMask) fail("a0 is written as a0.x");
          break;
        case RegName::Fog:
        case RegName::Pts:
          if (d.hasMask && d.mask != 0x1) fail(quoted(t) + " is a scalar: write it whole or as .x");
          break;
        default: break;
      }
      return;
    }
    // texkill's operand stands in the destination slot though it names the register to test, so
    // texture registers are allowed here and for no other pixel instruction.
    if (op.opcode == kTexKill) {
      if (d.reg.name != RegName::Temp && d.reg.name != RegName::Texture)
        fail("texkill takes an r or t register, found " + quoted(t));
    } else if (d.reg.name != RegName::Temp) {
      fail("register " + quoted(t) + " cannot be written (r0-r5 only)");
    }
    if (op.opcode == kTexDepth && d.reg.number != 5) fail("texdepth writes r5");
    if ((op.opcode == kTexKill || op.opcode == kTexDepth || op.opcode == kTex) && d.mask != 0xF)
      fail(std::string(op.name) + " takes no write mask");
    if (op.opcode == kTexCoord && d.mask != 0xF && d.mask != 0x7 && d.mask != 0x3)
      fail("texcrd writes .rgb or .rg");
    if (op.opcode == kBem && d.mask != 0x3) fail("bem writes .rg");
    if (op.opcode == kBem && afterPhase_) fail("bem is available only before phase");
  }

  // Returns the source-modifier code.
  uint32_t checkSrc(const OpInfo& op, const Src& s) {
    // Vertex programs, texture instructions and pixel arithmetic each have their own rules and
    // return before the next set. The result goes into a single field of the source token, so
    // every accepted combination must map to one code.
    const std::string& t = s.reg.text;
    const std::string& m = s.modifier;
    if (program_ == kVertex) {
      if (s.reg.name == RegName::Addr) fail("a0 can be read only as a relative address c[a0.x + n]");
      if (s.reg.name != RegName::Temp && s.reg.name != RegName::Input && s.reg.name != RegName::Const)
        fail("register " + quoted(t) + " cannot be read");
      if (s.complement || !m.empty())
        fail("vertex programs take only the negate source modifier");
      return s.negate ? kSrcNeg : kSrcNone;
    }
    if (op.kind == Kind::Texture) {
      bool texld = op.opcode == kTex;
      if (s.reg.name == RegName::Texture) {
        // fine in both phases
      } else if (texld && s.reg.name == RegName::Temp) {
        if (!afterPhase_) fail("texld reads r registers only after phase");
      } else {
        fail(std::string(op.name) + (texld ? " reads t or r registers" : " reads t registers") +
             ", found " + quoted(t));
      }
      if (s.negate || s.complement) fail(std::string(op.name) + " takes no negate or 1-x on its source");
      // Each modifier has two spellings, matching xyzw and rgba naming: z is also b, and w is also
      // a.
      bool dz = m == "dz" || m == "db", dw = m == "dw" || m == "da";
      if (!m.empty() && !dz && !dw) fail("source modifier " + quoted("_" + m) + " is not allowed on " + op.name);
      uint32_t sw = s.swizzle;
      // These are the packed forms parseSwizzle makes: .xyz is x, y, z, z = 0xA4, and .xyw is x,
      // y, w, w = 0xF4.
      if (sw != kNoSwizzle && sw != 0xA4 && sw != 0xF4)
        fail(std::string(op.name) + " takes the selectors .xyz or .xyw only");
      if (dz && sw == 0xF4) fail("_dz goes with .xyz");
      // _dw needs .xyw written out, whereas _dz also accepts a source with no swizzle.
      if (dw && sw != 0xF4) fail("_dw goes with .xyw");
      if (dz && texld && s.reg.name != RegName::Temp) fail("texld divides by z only for r registers");
      return dz ? kSrcDz : dw ? kSrcDw : kSrcNone;
    }
    if (s.reg.name == RegName::Texture)
      fail("texture coordinates " + quoted(t) + " can be read only by texld and texcrd");
    // In a program without phase the colour registers can be read throughout. A single pass cannot
    // know that a phase is still to come, so the answer is worked out beforehand and stored in
    // hasPhaseLater_.
    if (s.reg.name == RegName::Input && !afterPhase_ && hasPhaseLater_)
      fail("colour registers v0 and v1 can be read only after phase");
    uint32_t sw = s.swizzle;
    // The four values repeat one index in each 2-bit field: .r is 0x00, .g 0x55, .b 0xAA and .a
    // 0xFF.
    if (sw != kNoSwizzle && sw != 0x00 && sw != 0x55 && sw != 0xAA && sw != 0xFF)
      fail("pixel programs take only the replicate swizzles .r .g .b .a, in " + quoted(t));
    if (m == "dz" || m == "db" || m == "dw" || m == "da")
      fail("source modifier " + quoted("_" + m) + " is only allowed on texld and texcrd coordinates");
    if (s.complement) {
      if (!m.empty()) fail("1-x cannot be combined with other source modifiers");
      return kSrcComp;
    }
    // Negation has no separate bit here: each modifier comes as a pair of codes, plain and
    // negated.
    if (m == "bias") return s.negate ? kSrcBiasNeg : kSrcBias;
    if (m == "bx2") return s.negate ? kSrcSignNeg : kSrcSign;
    if (m == "x2") return s.negate ? kSrcX2Neg : kSrcX2;
    return s.negate ? kSrcNeg : kSrcNone;
  }

  // vs.1.1 reads at most one constant and one input register per instruction.
  static void checkVertexReads(const std::vector<Src>& sources) {
    // Repeating a register is allowed, so "mul r0, c1.x, c1.y" passes while "add r0, c0, c1"
    // fails. c1 and c[a0.x + 1] share a number but differ in relative, and count as two registers.
    // Temporaries are not limited here.
    const Reg* constant = nullptr;
    const Reg* input = nullptr;
    for (const Src& s : sources) {
      if (s.reg.name == RegName::Const) {
        if (constant && (constant->number != s.reg.number || constant->relative != s.reg.relative))
          fail("an instruction can read only one constant register");
        constant = &s.reg;
      } else if (s.reg.name == RegName::Input) {
        if (input && input->number != s.reg.number) fail("an instruction can read only one input register");
        input = &s.reg;
      }
    }
  }

 public:
  // Set from outside before run is called; the assembler itself just reads it.
  bool hasPhaseLater_ = false;
};

// Whether a pixel program has a phase statement anywhere (so that its first part is phase 1).
bool textHasPhase(const char* text, size_t length) {
  // Follows the same comment rules as stripComments, so a phase that is commented out does not
  // count. Nothing is reported from here: bad characters and open comments are left for the
  // assembler's own pass, which knows the line.
  bool inBlock = false;
  size_t pos = 0;
  while (pos < length) {
    size_t end = pos;
    while (end < length && text[end] != '\n') ++end;
    std::string s;
    for (size_t i = pos; i < end; ++i) {
      if (inBlock) {
        if (text[i] == '*' && i + 1 < end && text[i + 1] == '/') { inBlock = false; ++i; s += ' '; }
        continue;
      }
      if (text[i] == ';' || (text[i] == '/' && i + 1 < end && text[i + 1] == '/')) break;
      if (text[i] == '/' && i + 1 < end && text[i + 1] == '*') { inBlock = true; ++i; continue; }
      s += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }
    size_t b = s.find_first_not_of(" \t\r");
    if (b != std::string::npos) {
      size_t e = s.find_last_not_of(" \t\r");
      // The whole statement has to be the word, in any case, so a longer name or a phase followed
      // by operands does not count.
      if (s.substr(b, e - b + 1) == "phase") return true;
    }
    pos = end + 1;
  }
  return false;
}

}  // namespace

int assembleShader(const char* text, size_t length, std::vector<uint32_t>& tokens, std::string& error,
                   std::vector<uint32_t>* constantDeclaration) {
  // A null text is accepted with length 0 and treated as empty, which then fails for want of a
  // version. With any other length there is nothing to read, so the outputs are cleared here as
  // run would have done.
  if (!text && length) {
    tokens.clear();
    if (constantDeclaration) constantDeclaration->clear();
    error = "line 1: no text";
    return 1;
  }
  // A fresh object for each call, because run relies on the members' initial values.
  Assembler a;
  a.hasPhaseLater_ = text && textHasPhase(text, length);
  return a.run(text ? text : "", length, tokens, error, constantDeclaration);
}

// With no place for constant declarations, a vertex program's def statements are still checked but
// their values are not returned; callers that need them use the longer form.
int assembleShader(const char* text, size_t length, std::vector<uint32_t>& tokens, std::string& error) {
  return assembleShader(text, length, tokens, error, nullptr);
}
