// ek_mkpkt: writes a type-2 packet with echomail and netmail messages, for
// sample nodes and hand tests.
//
//   ek_mkpkt [options] OUTPUT
//     -from Z:N/F             packet origin, also the sender of the messages (1:1/1)
//     -to Z:N/F               packet destination (1:1/2)
//     -password WORD          packet password (at most 8 characters are kept)
//     -date TEXT              date text of the messages that follow
//     -echo TAG SUBJECT BODY  echomail to the packet destination, with tear,
//                             origin, SEEN-BY and PATH lines
//     -net N/F SUBJECT BODY   netmail to net/node
//     -msg N/F SUBJECT TEXT   a message to net/node whose text is TEXT as given
//     -raw TEXT               bytes appended after the messages as they are
//     -no-end                 leave out the two-byte end marker
//   In BODY, TEXT and the -raw bytes, "\r", "\n", "\\" and "\xNN" stand for
//   those bytes; a line feed in BODY becomes a carriage return.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/packet_builder.h"

namespace {

using ek::NetAddress;

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr, "ek_mkpkt: %s\nusage: ek_mkpkt [-from Z:N/F] [-to Z:N/F] [-password W] "
                       "[-date T] [-echo TAG SUBJ BODY] [-net N/F SUBJ BODY] [-msg N/F SUBJ TEXT] "
                       "[-raw TEXT] [-no-end] OUTPUT\n", why);
  std::exit(2);
}

NetAddress ParseAddress(const std::string& text, bool withZone) {
  NetAddress a;
  int zone = 0, net = 0, node = 0;
  if (withZone ? std::sscanf(text.c_str(), "%d:%d/%d", &zone, &net, &node) != 3
               : std::sscanf(text.c_str(), "%d/%d", &net, &node) != 2) {
    Usage(("bad address " + text).c_str());
  }
  a.zone = static_cast<int16_t>(zone);
  a.net = static_cast<int16_t>(net);
  a.node = static_cast<int16_t>(node);
  return a;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char c = text[++i];
    if (c == 'r') {
      out += '\r';
    } else if (c == 'n') {
      out += '\n';
    } else if (c == 'x' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  NetAddress from{1, 1, 1, 0}, to{1, 1, 2, 0};
  // Options before the first message set up the packet; messages are kept in
  // order and built once the addresses are known.
  struct Item {
    std::string kind, a, b, c;
    std::string date;
  };
  std::vector<Item> items;
  std::string password, date = "01 Jan 93  12:00:00", output;
  bool endMarker = true;

  auto need = [&](size_t i, size_t n) {
    if (i + n >= args.size()) Usage(("missing arguments after " + args[i]).c_str());
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-from") {
      need(i, 1);
      from = ParseAddress(args[++i], true);
    } else if (a == "-to") {
      need(i, 1);
      to = ParseAddress(args[++i], true);
    } else if (a == "-password") {
      need(i, 1);
      password = args[++i];
    } else if (a == "-date") {
      need(i, 1);
      date = args[++i];
    } else if (a == "-echo" || a == "-net" || a == "-msg") {
      need(i, 3);
      items.push_back({a, args[i + 1], args[i + 2], args[i + 3], date});
      i += 3;
    } else if (a == "-raw") {
      need(i, 1);
      items.push_back({a, args[++i], "", "", date});
    } else if (a == "-no-end") {
      endMarker = false;
    } else if (!a.empty() && a[0] == '-') {
      Usage(("unknown option " + a).c_str());
    } else if (output.empty()) {
      output = a;
    } else {
      Usage("more than one output file");
    }
  }
  if (output.empty()) Usage("no output file");

  ek_test::PacketBuilder packet(from, to);
  packet.productCode(0x29);
  if (!password.empty()) packet.password(password);
  for (const Item& item : items) {
    if (item.kind == "-raw") {
      packet.raw(Unescape(item.a));
      continue;
    }
    ek_test::PacketMessage m;
    m.date = item.date;
    m.origNet = static_cast<uint16_t>(from.net);
    m.origNode = static_cast<uint16_t>(from.node);
    m.subject = item.b;
    if (item.kind == "-echo") {
      m.destNet = static_cast<uint16_t>(to.net);
      m.destNode = static_cast<uint16_t>(to.node);
      m.text = ek_test::EchomailText(item.a, Unescape(item.c), from);
    } else {
      NetAddress dest = ParseAddress(item.a, false);
      m.destNet = static_cast<uint16_t>(dest.net);
      m.destNode = static_cast<uint16_t>(dest.node);
      m.to = "Sysop";
      std::string text = Unescape(item.c);
      if (item.kind == "-net") {
        for (char& c : text) c = (c == '\n') ? '\r' : c;
      }
      m.text = text;
    }
    packet.message(m);
  }
  if (!ek_test::WritePacketFile(output, packet.bytes(endMarker))) {
    std::fprintf(stderr, "ek_mkpkt: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
