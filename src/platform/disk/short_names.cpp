#include "platform/disk/short_names.h"

#include <algorithm>
#include <numeric>

namespace dos::disk {
namespace {

bool is_ascii_letter_or_digit(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_short_name_char(unsigned char c) {
  return is_ascii_letter_or_digit(c) ||
         std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool all_short_name_chars(std::string_view part) {
  return std::all_of(part.begin(), part.end(),
                     [](char c) { return is_short_name_char(static_cast<unsigned char>(c)); });
}

// One part of an alias: upper case, blanks and dots dropped, anything else DOS cannot
// hold (forbidden punctuation, control codes, one whole non-ASCII character) as "_".
std::string alias_part(std::string_view part) {
  std::string out;
  for (size_t i = 0; i < part.size(); ++i) {
    const auto c = static_cast<unsigned char>(part[i]);
    if (c == ' ' || c == '.') continue;
    if (c >= 0x80) {
      while (i + 1 < part.size() && (static_cast<unsigned char>(part[i + 1]) & 0xC0) == 0x80) ++i;
      out += '_';
    } else if (is_short_name_char(c)) {
      out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    } else {
      out += '_';
    }
  }
  return out;
}

}  // namespace

bool is_short_name(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > 8 || !all_short_name_chars(base)) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view ext = name.substr(dot + 1);
  return !ext.empty() && ext.size() <= 3 && all_short_name_chars(ext);
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && upper(a) == upper(b);
}

std::vector<std::string> ShortNameBook::assign(const std::vector<std::string>& host_names) {
  std::vector<size_t> order(host_names.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });

  std::vector<std::string> short_names(host_names.size());
  std::vector<size_t> newcomers;
  for (size_t i : order) {
    if (const auto known = by_host_.find(host_names[i]); known != by_host_.end())
      short_names[i] = known->second;
    else
      newcomers.push_back(i);
  }
  for (size_t i : newcomers) {
    const std::string& name = host_names[i];
    if (is_short_name(name) && owner_.emplace(upper(name), name).second) {
      short_names[i] = name;
      by_host_[name] = name;
    }
  }
  for (size_t i : newcomers)
    if (short_names[i].empty()) short_names[i] = take_alias(host_names[i]);
  return short_names;
}

// Hands out BASE~N.EXT with the lowest N not yet handed out. The aliases whose tail has
// the same number of digits and whose cut BASE and EXT agree form a family: its N-th
// alias is one string, whichever long name asks for it.
std::string ShortNameBook::take_alias(std::string_view host_name) {
  const size_t dot = host_name.rfind('.');
  const bool has_ext = dot != std::string_view::npos && dot > 0;
  std::string base = alias_part(has_ext ? host_name.substr(0, dot) : host_name);
  const std::string ext = has_ext ? alias_part(host_name.substr(dot + 1)).substr(0, 3) : "";
  if (base.empty()) base.push_back('_');
  long first = 1;  // the lowest number with `digits` digits
  for (size_t digits = 1;; ++digits, first *= 10) {
    const size_t tail = 1 + digits;  // "~" and the number
    const std::string stem = base.substr(0, tail < 8 ? 8 - tail : 0);
    long& n = lowest_free_[std::string(stem).append("/").append(ext).append("/").append(
        std::to_string(digits))];
    for (n = std::max(n, first); n < first * 10; ++n) {
      std::string alias = stem + "~" + std::to_string(n);
      if (!ext.empty()) alias += "." + ext;
      if (owner_.emplace(alias, std::string(host_name)).second) {
        by_host_[std::string(host_name)] = alias;
        return alias;
      }
    }
  }
}

bool ShortNameBook::handed_out(std::string_view short_name) const {
  return owner_.count(upper(short_name)) != 0;
}

void ShortNameBook::give(std::string_view short_name, const std::string& host_name) {
  std::string& owner = owner_[upper(short_name)];
  if (!owner.empty() && owner != host_name) by_host_.erase(owner);
  if (const auto before = by_host_.find(host_name); before != by_host_.end())
    owner_[upper(before->second)].clear();
  owner = host_name;
  by_host_[host_name] = std::string(short_name);
}

std::vector<std::string> assign_short_names(const std::vector<std::string>& host_names) {
  return ShortNameBook().assign(host_names);
}

}  // namespace dos::disk
