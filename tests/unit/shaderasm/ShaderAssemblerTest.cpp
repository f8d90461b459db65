// Native tests of the vs.1.1 / ps.1.4 assembler: encodings checked against a second
// assembler's output, the vertex-constant declaration, error lines, corpus coverage and the
// command-line tool.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "gfx/ShaderAssembler.h"

namespace {

using Tokens = std::vector<uint32_t>;

// VELLMAR_SOURCE_DIR has to be defined by the build as a string, so that the corpus is looked up
// in the source tree.
std::string shaderDir() { return std::string(VELLMAR_SOURCE_DIR) + "/tests/data/shaders"; }

// Binary mode keeps carriage returns and the tool's output words byte for byte. A file that cannot
// be opened reads as an empty string without a failure here, so it shows up in the caller's
// comparison instead.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Lists the corpus in whatever order readdir gives, which is harmless because the coverage test
// merges its findings into sets. A directory that cannot be opened gives an empty list, and that
// test's check on the number of files then fails.
std::vector<std::string> corpusFiles() {
  std::vector<std::string> out;
  if (DIR* d = opendir(shaderDir().c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      // The length test comes first because n.size() - 4 would wrap round for shorter names such
      // as "." and "..", and compare throws when its start is past the end.
      if (n.size() > 4 && (n.compare(n.size() - 4, 4, ".vsh") == 0 || n.compare(n.size() - 4, 4, ".psh") == 0))
        out.push_back(shaderDir() + "/" + n);
    }
    closedir(d);
  }
  return out;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. The test therefore
// goes on after a failed assembly, and callers that index the result have to check its size first.
Tokens assembleOk(const std::string& text, Tokens* constants = nullptr) {
  Tokens tokens;
  std::string error;
  EXPECT_EQ(0, assembleShader(text.data(), text.size(), tokens, error, constants)) << text << "\n" << error;
  EXPECT_TRUE(error.empty());
  return tokens;
}

// Body of a one-version program: the tokens between the version and the end token.
Tokens body(const std::string& version, const std::string& lines) {
  // Strips the version and end tokens, so that an expected value in the table holds just the
  // instruction under test.
  Tokens t = assembleOk(version + "\n" + lines + "\n");
  // Without this check a failed assembly, which leaves no tokens, would form the range begin() + 1
  // to end() - 1 outside the vector.
  if (t.size() < 2) return {};
  EXPECT_EQ(ShaderToken::kEnd, t.back());
  return Tokens(t.begin() + 1, t.end() - 1);
}

// One program line, or a few joined by line breaks, with the words it must become. The version is
// kept apart because body() puts it on a line of its own.
struct Encoding {
  const char* version;
  const char* text;
  Tokens expected;
};

// Expected words as the Direct3D 9 assembler of Wine writes them for the same lines.
TEST(shaderasm, EncodesLikeTheReferenceAssembler) {
  // How to read a row: in "add r0, r1, r2", 0x00000002 is the instruction, and the parameters
  // after it have bit 31 set. In 0x800f0000 the f is the write mask with x as its lowest bit, so
  // .xw gives 9. In 0x80e40001, e4 is the swizzle at two bits per component, x lowest: .xyzw is e4
  // and .wzyx is 1b. The low bits hold the register number. Offsets around a0.x are summed, so
  // c1[a0.x + 2] equals c[a0.x + 3], and 2 + 12 gives 0e with the relative bit 0x2000 beside it.
  const Encoding cases[] = {
      {"vs.1.1", "add r0, r1, r2", {0x00000002, 0x800f0000, 0x80e40001, 0x80e40002}},
      {"vs.1.1", "mov oFog.x, r0.x", {0x00000001, 0xc00f0001, 0x80000000}},
      {"vs.1.1", "mov oPts, c0.x", {0x00000001, 0xc00f0002, 0xa0000000}},
      {"vs.1.1", "mov oD0.xyz, v0", {0x00000001, 0xd0070000, 0x90e40000}},
      {"vs.1.1", "mov oT5, c0", {0x00000001, 0xe00f0005, 0xa0e40000}},
      {"vs.1.1", "m4x4 oPos, v0, c0", {0x00000014, 0xc00f0000, 0x90e40000, 0xa0e40000}},
      {"vs.1.1", "mov a0.x, c1.x", {0x00000001, 0xb0010000, 0xa0000001}},
      {"vs.1.1", "mov r0, c[a0.x + 3]", {0x00000001, 0x800f0000, 0xa0e42003}},
      {"vs.1.1", "mov r0, c1[a0.x + 2]", {0x00000001, 0x800f0000, 0xa0e42003}},
      {"vs.1.1", "mov r0, c[ 2 + a0.x + 12 ]", {0x00000001, 0x800f0000, 0xa0e4200e}},
      {"vs.1.1", "dp4 r0.xw, r1.wzyx, r2.xxww", {0x00000009, 0x80090000, 0x801b0001, 0x80f00002}},
      {"vs.1.1", "add r0, -r0.x, -r1", {0x00000002, 0x800f0000, 0x81000000, 0x81e40001}},
      {"vs.1.1", "slt r0.xy, r1.w, r2.yx", {0x0000000c, 0x80030000, 0x80ff0001, 0x80010002}},
      {"vs.1.1", "logp r0, r1.x", {0x0000004f, 0x800f0000, 0x80000001}},
      {"vs.1.1", "mov r11, v15", {0x00000001, 0x800f000b, 0x90e4000f}},
      {"vs.1.1", "nop", {0x00000000}},
      {"ps.1.4", "def c0, 0, 0.5, 1, 0.25",
       {0x00000051, 0xa00f0000, 0x00000000, 0x3f000000, 0x3f800000, 0x3e800000}},
      {"ps.1.4", "texld r0, t0", {0x00000042, 0x800f0000, 0xb0e40000}},
      {"ps.1.4", "texld r1, t1.xyz", {0x00000042, 0x800f0001, 0xb0a40001}},
      {"ps.1.4", "texld r3, t3_dw.xyw", {0x00000042, 0x800f0003, 0xbaf40003}},
      {"ps.1.4", "texcrd r4.rgb, t0.xyz", {0x00000040, 0x80070004, 0xb0a40000}},
      {"ps.1.4", "texcrd r5.rg, t1_dw.xyw", {0x00000040, 0x80030005, 0xbaf40001}},
      {"ps.1.4", "phase\ntexld r1, r4_dz.xyz", {0x0000fffd, 0x00000042, 0x800f0001, 0x89a40004}},
      {"ps.1.4", "texkill t0", {0x00000041, 0xb00f0000}},
      {"ps.1.4", "texdepth r5", {0x00000057, 0x800f0005}},
      {"ps.1.4", "bem r1.rg, c0, r0", {0x00000059, 0x80030001, 0xa0e40000, 0x80e40000}},
      {"ps.1.4", "mov r0, 1-r1", {0x00000001, 0x800f0000, 0x86e40001}},
      {"ps.1.4", "mov r0, -r1_bias", {0x00000001, 0x800f0000, 0x83e40001}},
      {"ps.1.4", "mov r0, r1_x2", {0x00000001, 0x800f0000, 0x87e40001}},
      {"ps.1.4", "mov r0, -r1_x2", {0x00000001, 0x800f0000, 0x88e40001}},
      {"ps.1.4", "mov r0, -r1_bx2", {0x00000001, 0x800f0000, 0x85e40001}},
      {"ps.1.4", "mov r0, v1.g", {0x00000001, 0x800f0000, 0x90550001}},
      {"ps.1.4", "mov_sat r0, r1.a", {0x00000001, 0x801f0000, 0x80ff0001}},
      {"ps.1.4", "mad_x8 r0, r1, r2, r3", {0x00000004, 0x830f0000, 0x80e40001, 0x80e40002, 0x80e40003}},
      {"ps.1.4", "dp3_d8_sat r0, r1, r2", {0x00000008, 0x8d1f0000, 0x80e40001, 0x80e40002}},
      {"ps.1.4", "cnd r0, r0.a, r1, r2", {0x00000050, 0x800f0000, 0x80ff0000, 0x80e40001, 0x80e40002}},
      {"ps.1.4", "dp4_d4 r0.a, r1, r2\n+mul_d2 r1.rgb, r2, r3",
       {0x00000009, 0x8e080000, 0x80e40001, 0x80e40002, 0x40000005, 0x8f070001, 0x80e40002, 0x80e40003}},
  };
  for (const Encoding& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, body(c.version, c.text));
  }
  // A program of nothing but its version is valid and gives two tokens, whether or not a line
  // break follows.
  EXPECT_EQ((Tokens{0xFFFE0101, 0x0000FFFF}), assembleOk("vs.1.1"));
  EXPECT_EQ((Tokens{0xFFFF0104, 0x0000FFFF}), assembleOk("ps.1.4\n"));
}

// In a vertex program def emits no instruction. Its values go to the separate constants output,
// which a caller has to pass on with the stream or the registers stay undefined by it.
TEST(shaderasm, VertexDefsBecomeDeclarationConstants) {
  Tokens constants;
  Tokens t = assembleOk("vs.1.1\ndef c5, 1.0, 2.0, 3.0, 4.0\ndef c95, -0.5, .25, 1.f, -1.5e2\nmov r0, c5\n",
                        &constants);
  // Just the mov is left between version and end; neither def leaves a trace in the stream.
  EXPECT_EQ((Tokens{0xFFFE0101, 0x00000001, 0x800f0000, 0xa0e40005, 0x0000FFFF}), t);
  // Each def gives five words: a header with the register number in its low bits (c95 is 0x5f),
  // then the four floats as their IEEE bit patterns, so -1.5e2 becomes 0xc3160000. The fuzz target
  // relies on the same grouping when it checks that the size divides by five.
  EXPECT_EQ((Tokens{0x82000005, 0x3f800000, 0x40000000, 0x40400000, 0x40800000,  //
                    0x8200005f, 0xbf000000, 0x3e800000, 0x3f800000, 0xc3160000}),
            constants);

  // Pixel defs stay in the stream; the declaration output is cleared.
  constants.assign(3, 7);
  // The three sevens put in beforehand show that the output is emptied even when the program has
  // nothing to add to it.
  t = assembleOk("ps.1.4\ndef c1, 1, 0, 0, 1\n", &constants);
  // Version, def, its destination, four values and the end token make 8.
  EXPECT_EQ(8u, t.size());
  EXPECT_TRUE(constants.empty());
}

TEST(shaderasm, AcceptsCommentsCaseLineEndsAndSpacing) {
  // The variants are compared with this whole stream, so a spelling that is accepted but encoded
  // differently also fails. Between them they cover both comment styles to the line end, block
  // comments across lines, CRLF, tabs, capitals, ps_1_4, .xyz and .w for .rgb and .a, spaces
  // inside 1 - V0 and after +, and a last line without a break.
  Tokens canonical = assembleOk("ps.1.4\ntexld r0, t0\nmul r0.rgb, r0, 1-v0\n+mov r0.a, c0.a\n");
  const char* variants[] = {
      "// leading comment\r\nPS.1.4 ; version\r\n\tTEXLD R0 , T0\r\nmul r0.RGB,r0,1 - V0   // x\r\n+ mov r0.a, c0.a\r\n",
      "ps_1_4\n/* a block\n   over lines */ texld r0, t0 /* inline */\nmul r0.xyz, r0, 1-v0\n+mov r0.w, c0.w",
  };
  for (const char* v : variants) {
    SCOPED_TRACE(v);
    EXPECT_EQ(canonical, assembleOk(v));
  }
}

// The line counts from 1. The message is a fragment that must occur somewhere in the error, so
// wording around it can change freely.
struct BadText {
  const char* text;
  unsigned line;
  const char* message;
};

TEST(shaderasm, BadTextNamesItsLine) {
  const BadText cases[] = {
      {"", 1, "missing program version"},
      {"; only a comment\n", 1, "missing program version"},
      {"mov r0, r1", 1, "expected the program version"},
      {"\n\nps.1.1\n", 3, "unsupported program version"},
      {"vs.1.1\nmov r0, r1\nps.1.4", 3, "only once"},
      {"vs.1.1\nmov r0, r1\nfoo r0, r1", 3, "unknown instruction 'foo'"},
      {"vs.1.1\n\n; c\nlrp r0, r1, r2, r3", 4, "'lrp' is not a vs.1.1 instruction"},
      {"ps.1.4\nexp r0, r1", 2, "'exp' is not a ps.1.4 instruction"},
      {"vs.1.1\nmad r0, r1, r2", 2, "'mad' takes 4 operands, found 3"},
      {"vs.1.1\nmov r0, , r1", 2, "missing operand"},
      {"vs.1.1\nmov r12, r0", 2, "out of range (r0-r11)"},
      {"vs.1.1\nmov r0, v16", 2, "out of range (v0-v15)"},
      {"vs.1.1\nmov oT8, r0", 2, "out of range (oT0-oT7)"},
      {"vs.1.1\nmov oX, r0", 2, "unknown register 'oX'"},
      {"vs.1.1\nmov r, r0", 2, "missing register number"},
      {"vs.1.1\nmov r0, t0", 2, "not available in vertex programs"},
      {"vs.1.1\nadd r0, c1, c2", 2, "only one constant register"},
      {"vs.1.1\nadd r0, v1, v2", 2, "only one input register"},
      {"vs.1.1\nmov_sat r0, r1", 2, "not available in vertex programs"},
      {"vs.1.1\nmov r0, r1_bx2", 2, "only the negate"},
      {"vs.1.1\nmov r0, 1-r1", 2, "only the negate"},
      {"vs.1.1\nmov r0.yx, r1", 2, "bad write mask '.yx'"},
      {"vs.1.1\nmov r0.xg, r1", 2, "bad write mask"},
      {"vs.1.1\nmov r0, r1.xq", 2, "bad swizzle '.xq'"},
      {"vs.1.1\nmov r0, r1.xyzwx", 2, "bad swizzle"},
      {"vs.1.1\nmov r0, c[a0.y]", 2, "a0.x"},
      {"vs.1.1\nmov r0, c[a0.x + a0.x]", 2, "a0 appears twice"},
      {"vs.1.1\nmov r0, c[a0.x - 1]", 2, "expected ']'"},
      {"vs.1.1\nmov r0, c[a0.x + 300]", 2, "out of range (c0-c255)"},
      {"vs.1.1\nmov r0, r1[a0.x]", 2, "only constant registers take an index"},
      {"vs.1.1\nmov c0, r0", 2, "cannot be written"},
      {"vs.1.1\nmov r0, oPos", 2, "cannot be read"},
      {"vs.1.1\nmov r0, a0.x", 2, "relative address"},
      {"vs.1.1\nadd a0.x, r0, r1", 2, "a0 can be written only by mov"},
      {"vs.1.1\nmov a0, r0.x", 2, "a0 is written as a0.x"},
      {"vs.1.1\nmov oFog.y, r0.x", 2, "scalar"},
      {"vs.1.1\nmov -r0, r1", 2, "not allowed on the destination"},
      {"vs.1.1\nmov r0, r1\ndef c0, 1, 2, 3, 4", 3, "def must come before"},
      {"vs.1.1\ndef c0, 1, 2, 3", 2, "'def' takes 5 operands, found 4"},
      {"vs.1.1\ndef c0, 1, 2, x, 4", 2, "bad number 'x'"},
      {"vs.1.1\ndef c0, 1, 2, 1e99, 4", 2, "number out of range"},
      {"vs.1.1\ndef r0, 1, 2, 3, 4", 2, "def needs a constant register"},
      {"vs.1.1\nmov r0.xyz, r1\n+mov r0.w, r1", 3, "only in pixel programs"},
      {"vs.1.1\nmov r0, r1 \x01", 2, "unexpected character"},
      {"ps.1.4\r\nmov r0, r1\r\nbad\r\n", 3, "unknown instruction 'bad'"},
      {"ps.1.4\n/* never closed\nmov r0, r1\n", 2, "unterminated /* comment"},
      {"ps.1.4\nmov r0, r1.xy", 2, "replicate swizzles"},
      {"ps.1.4\nmov r0, c8", 2, "out of range (c0-c7)"},
      {"ps.1.4\nmov r6, r0", 2, "out of range (r0-r5)"},
      {"ps.1.4\nmov r0, c[a0.x]", 2, "relative addressing is not available in pixel programs"},
      {"ps.1.4\nmov oPos, r0", 2, "not available in pixel programs"},
      {"ps.1.4\nmov r0, t0", 2, "can be read only by texld and texcrd"},
      {"ps.1.4\nmov v0, r0", 2, "cannot be written"},
      {"ps.1.4\nmov_x2_x4 r0, r1", 2, "only one of"},
      {"ps.1.4\nmov_sat_sat r0, r1", 2, "_sat given twice"},
      {"ps.1.4\nmov_q r0, r1", 2, "unknown instruction modifier '_q'"},
      {"ps.1.4\nmov r0, r1_foo", 2, "unknown source modifier '_foo'"},
      {"ps.1.4\nmov r0, 1-r1_bias", 2, "cannot be combined"},
      {"ps.1.4\nmov r0, 2-r1", 2, "bad source"},
      {"ps.1.4\nmov r0, r1_bias_x2", 2, "more than one source modifier"},
      {"ps.1.4\nmov r0, r1_dz", 2, "only allowed on texld and texcrd"},
      {"ps.1.4\ntexld r0, t0_dz", 2, "divides by z only for r registers"},
      {"ps.1.4\ntexld r0, t0_dw.xyz", 2, "_dw goes with .xyw"},
      {"ps.1.4\ntexld r0, t0.x", 2, "selectors .xyz or .xyw"},
      {"ps.1.4\ntexld r0, -t0", 2, "no negate"},
      {"ps.1.4\ntexld r0, t0_bx2", 2, "not allowed on texld"},
      {"ps.1.4\ntexld r0.rgb, t0", 2, "texld takes no write mask"},
      {"ps.1.4\ntexld_sat r0, t0", 2, "not allowed on 'texld'"},
      {"ps.1.4\ntexld r0, r1", 2, "only after phase"},
      {"ps.1.4\ntexld r0, c1", 2, "texld reads t or r registers"},
      {"ps.1.4\ntexcrd r0, r1", 2, "texcrd reads t registers"},
      {"ps.1.4\ntexcrd r0.a, t1", 2, "texcrd writes .rgb or .rg"},
      {"ps.1.4\ntexkill c0", 2, "texkill takes an r or t register"},
      {"ps.1.4\ntexdepth r4", 2, "texdepth writes r5"},
      {"ps.1.4\nadd r0, r1, r2\ntexld r1, t1", 3, "must come before the arithmetic"},
      {"ps.1.4\nphase\nphase", 3, "phase may appear only once"},
      {"ps.1.4\nphase\nbem r0.rg, r1, r2", 3, "only before phase"},
      {"ps.1.4\nbem r0, r1, r2", 2, "bem writes .rg"},
      {"ps.1.4\nmov r0, v0\nphase", 2, "only after phase"},
      {"ps.1.4\nmov r0.a, r1\n+mov r0.a, r2", 3, "colour (.rgb) and alpha (.a) separately"},
      {"ps.1.4\nmov r0, r1\n+mov r0.a, r2", 3, "separately"},
      {"ps.1.4\n+mov r0, r1", 2, "'+' must follow"},
      {"ps.1.4\nmov r0.rgb, r1\n+mov r0.a, r2\n+mov r1.a, r2", 4, "'+' must follow"},
      {"ps.1.4\nmov r0.rgb, r1\n+texld r0, t0", 3, "cannot be co-issued"},
      {"ps.1.4\ntexld r0, t0\ntexld r1, t1\ntexld r2, t2\ntexld r3, t3\ntexld r4, t4\ntexld r5, t5\n"
       "texkill t0",
       8, "at most 6 texture instructions"},
      {"ps.1.4\nmov r0, r1\nmov r0, r1\nmov r0, r1\nmov r0, r1\nmov r0.rgb, r1\n+mov r0.a, r1\n"
       "mov r0, r1\nmov r0, r1\nmov r0, r1\nmov r0, r1",
       11, "at most 8 arithmetic instructions"},
  };
  for (const BadText& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts with stale tokens, so that the check for an empty vector proves a failure clears the
    // output and hands back no partial program.
    Tokens tokens{1, 2, 3};
    std::string error;
    EXPECT_NE(0, assembleShader(c.text, std::char_traits<char>::length(c.text), tokens, error));
    EXPECT_TRUE(tokens.empty());
    std::string prefix = "line " + std::to_string(c.line) + ": ";
    // rfind with position 0 can match at the very start only, which makes it a prefix test.
    EXPECT_EQ(0u, error.rfind(prefix, 0)) << error;
    EXPECT_NE(std::string::npos, error.find(c.message)) << error;
  }
}

TEST(shaderasm, ReadsOnlyTheGivenLength) {
  const char text[] = "ps.1.4\nmov r0, r1\nthis is not assembly";
  Tokens tokens;
  std::string error;
  // The first line takes 7 characters and the second 11, line breaks included, so 18 stops right
  // before the text that would not assemble. The assembler has to go by the length and not look
  // for a terminating zero.
  EXPECT_EQ(0, assembleShader(text, 18, tokens, error)) << error;
  EXPECT_EQ(5u, tokens.size());
  EXPECT_NE(0, assembleShader(nullptr, 4, tokens, error));
  EXPECT_EQ(0u, error.rfind("line 1: ", 0));
}

// The corpus is meant to use every instruction, modifier and register type of both versions
// (the Windows-side oracle test compares it with a second assembler): check that it does.
TEST(shaderasm_corpus, AssemblesAndCoversBothVersions) {
  using namespace ShaderToken;
  std::vector<std::string> files = corpusFiles();
  // Stops here when the corpus is missing, since the set comparisons below would then all fail and
  // hide the reason.
  ASSERT_GE(files.size(), 4u);
  // Index 0 collects the vertex programs and index 1 the pixel programs. The outputs set is filled
  // from vertex programs alone.
  std::set<uint32_t> ops[2], dstTypes[2], srcTypes[2], srcMods[2], shifts[2], outputs;
  bool saturate = false, coIssue = false, relative = false, vertexDef = false;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    std::string text = readFile(f);
    Tokens constants;
    Tokens t = assembleOk(text, &constants);
    ASSERT_GE(t.size(), 2u);
    // Whatever is not the vertex version is taken for a pixel program; the next check catches a
    // token that is neither.
    int v = t[0] == kVertexVersion11 ? 0 : 1;
    EXPECT_EQ(v == 0 ? kVertexVersion11 : kPixelVersion14, t[0]);
    vertexDef = vertexDef || (v == 0 && !constants.empty());
    // Walk the stream: an instruction token, then its parameters (bit 31 set), def's
    // four values excepted.
    size_t i = 1;
    while (i < t.size() && t[i] != kEnd) {
      // The co-issue bit shares the word with the opcode, as in 0x40000005 for a paired mul, so it
      // is masked off to count the pair's second half as the same instruction.
      uint32_t op = t[i] & kOpcodeMask;
      coIssue = coIssue || (t[i] & kCoIssue);
      ops[v].insert(op);
      ++i;
      bool first = true;
      // The first parameter counts as the destination, even for texkill, which reads its register.
      // That is why the texture type is expected among the pixel destinations below.
      bool hasDst = op != kNop && op != kPhase;
      while (i < t.size() && (t[i] & kParamBit)) {
        uint32_t type = (t[i] & kRegTypeMask) >> kRegTypeShift;
        if (first && hasDst) {
          dstTypes[v].insert(type);
          shifts[v].insert((t[i] >> kDstShiftShift) & 0xF);
          saturate = saturate || ((t[i] >> kDstModShift) & 1);
          // Keeps type and number together, so that single output registers can be told apart:
          // oPts is the rasteriser type with number 2. The comparison relies on the output types
          // being numbered from kRegRastOut upwards.
          if (v == 0 && type >= kRegRastOut) outputs.insert(type << 8 | (t[i] & kRegNumMask));
        } else {
          srcTypes[v].insert(type);
          srcMods[v].insert((t[i] >> kSrcModShift) & 0xF);
          relative = relative || (t[i] & kAddrRelative);
        }
        first = false;
        ++i;
        // The four values are raw floats and must be skipped by count. Bit 31 is their sign: 0.5
        // (0x3f000000) would end the parameter loop and be taken for an instruction, and a
        // negative value would be taken for a source register.
        if (op == kDef) {
          i += 4;
          break;
        }
      }
    }
    // The walk must stop at the last token; an end token met earlier, or none at all, gives a
    // different index.
    EXPECT_EQ(t.size() - 1, i) << "stream does not end with the end token";
  }
  // The sets must match exactly, so an instruction missing from the corpus fails, and so does one
  // used there but not listed here. There is no kDef, because vertex defs leave the stream.
  const std::set<uint32_t> vsOps = {kNop, kMov, kAdd, kSub, kMad, kMul, kRcp, kRsq, kDp3, kDp4, kMin, kMax,
                                    kSlt, kSge, kExp, kLog, kLit, kDst, kFrc, kM4x4, kM4x3, kM3x4, kM3x3,
                                    kM3x2, kExpp, kLogp};
  const std::set<uint32_t> psOps = {kNop, kMov, kAdd, kSub, kMad, kMul, kDp3, kDp4, kLrp, kCnd, kCmp,
                                    kBem, kTex, kTexCoord, kTexKill, kTexDepth, kDef, kPhase};
  EXPECT_EQ(vsOps, ops[0]);
  EXPECT_EQ(psOps, ops[1]);
  EXPECT_TRUE(vertexDef);
  EXPECT_EQ((std::set<uint32_t>{kRegTemp, kRegAddr, kRegRastOut, kRegAttrOut, kRegTexCrdOut}), dstTypes[0]);
  // The address register is absent although the corpus uses it: an index by a0.x is a bit in the
  // constant's own token, not a parameter.
  EXPECT_EQ((std::set<uint32_t>{kRegTemp, kRegInput, kRegConst}), srcTypes[0]);
  EXPECT_EQ((std::set<uint32_t>{kRegTemp, kRegConst, kRegTexture}), dstTypes[1]);  // const: def
  EXPECT_EQ((std::set<uint32_t>{kRegTemp, kRegInput, kRegConst, kRegTexture}), srcTypes[1]);
  EXPECT_EQ((std::set<uint32_t>{kSrcNone, kSrcNeg}), srcMods[0]);
  EXPECT_EQ((std::set<uint32_t>{kSrcNone, kSrcNeg, kSrcBias, kSrcBiasNeg, kSrcSign, kSrcSignNeg, kSrcComp,
                                kSrcX2, kSrcX2Neg, kSrcDz, kSrcDw}),
            srcMods[1]);
  // The shift is a four-bit signed number: 1, 2 and 3 are _x2, _x4 and _x8, while 15, 14 and 13
  // stand for -1, -2 and -3, that is _d2, _d4 and _d8.
  EXPECT_EQ((std::set<uint32_t>{0, 1, 2, 3, 13, 14, 15}), shifts[1]);
  // Rasteriser outputs 0, 1 and 2 are oPos, oFog and oPts; the attribute outputs are oD0 and oD1,
  // and the loop adds oT0 to oT7.
  std::set<uint32_t> allOutputs = {kRegRastOut << 8 | 0, kRegRastOut << 8 | 1, kRegRastOut << 8 | 2,
                                   kRegAttrOut << 8 | 0, kRegAttrOut << 8 | 1};
  for (uint32_t n = 0; n < 8; ++n) allOutputs.insert(kRegTexCrdOut << 8 | n);
  EXPECT_EQ(allOutputs, outputs);
  EXPECT_TRUE(saturate);
  EXPECT_TRUE(coIssue);
  EXPECT_TRUE(relative);
}

#ifdef SHADERASM_TOOL
// The arguments go through the shell, which lets callers redirect output, but paths are not quoted
// and so must not contain spaces. A tool that ends by a signal gives -1, which no expected exit
// code equals.
int runTool(const std::string& args) {
  int rc = std::system((std::string(SHADERASM_TOOL) + " " + args).c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Covers both ways out, the file named by -o and standard output, and the exit codes: 0 for
// success, 1 for a program that does not assemble, 2 for an input that cannot be read.
TEST(shaderasm_tool, WritesLittleEndianWordsOrTheError) {
  std::string src = shaderDir() + "/ps_phase.psh";
  std::string dir = ::testing::TempDir();
  std::string out = dir + "/shaderasm_out.bin", out2 = dir + "/shaderasm_stdout.bin";
  ASSERT_EQ(0, runTool(src + " -o " + out));
  ASSERT_EQ(0, runTool(src + " > " + out2));
  std::string text = readFile(src);
  Tokens tokens = assembleOk(text);
  std::string expected;
  // Builds the bytes by shifting, lowest first, so the expectation does not depend on the host's
  // byte order: 0xFFFF0104 becomes 04 01 FF FF.
  for (uint32_t t : tokens)
    for (int b = 0; b < 4; ++b) expected += static_cast<char>(t >> (8 * b));
  EXPECT_EQ(expected, readFile(out));
  EXPECT_EQ(expected, readFile(out2));

  std::string bad = dir + "/shaderasm_bad.psh", err = dir + "/shaderasm_err.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the tool opens it.
  std::ofstream(bad) << "ps.1.4\nmov r0, r1\nmov r9, r1\n";
  EXPECT_EQ(1, runTool(bad + " -o " + out + " 2> " + err));
  EXPECT_NE(std::string::npos, readFile(err).find("line 3: register 'r9' is out of range")) << readFile(err);
  EXPECT_EQ(2, runTool(dir + "/no_such_file.psh 2>/dev/null"));
}
#endif

}  // namespace
