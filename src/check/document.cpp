// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/document.hpp"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <yaml.h>


namespace tessaly {

namespace {

// Repeated keys kept with their paths; the rest are counted.
constexpr std::size_t kKeptRepeatedKeys = 1000;
// Objects of more members than this find repeated keys through a hash.
constexpr std::size_t kLinearKeySearch = 16;
// The least capacity that keep() reserves for an arena string, 65,536 bytes; a longer scalar gets
// a string reserved to its own size.
constexpr std::size_t kArenaChunk = std::size_t{64} * 1024;

// One event of libyaml's, held by value and deleted with it; empty after a
// fault.
class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    // The libyaml struct is copied byte for byte, pointers included, so the source must give up
    // `held_`: otherwise both destructors would call yaml_event_delete on the same memory.
    Event(Event&& other) noexcept : event_(other.event_), held_(other.held_) { other.held_ = false; }
    Event& operator=(Event&& other) noexcept {
        if (this != &other) {
            release();
            event_ = other.event_;
            held_ = other.held_;
            other.held_ = false;
        }
        return *this;
    }
    ~Event() { release(); }

    // Parses the next event into this one; false after a fault.
    bool parse(yaml_parser_t& parser) {
        // The event held before goes first, because yaml_parser_parse overwrites the struct and
        // its memory would leak.
        release();
        held_ = yaml_parser_parse(&parser, &event_) != 0;
        return held_;
    }
    explicit operator bool() const { return held_; }
    const yaml_event_t* operator->() const { return &event_; }

private:
    void release() {
        if (held_) {
            yaml_event_delete(&event_);
            held_ = false;
        }
    }
    yaml_event_t event_{};
    bool held_ = false;
};

std::uint32_t lineOf(const yaml_mark_t& mark) {
    return static_cast<std::uint32_t>(mark.line + 1);
}

std::uint32_t columnOf(const yaml_mark_t& mark) {
    return static_cast<std::uint32_t>(mark.column + 1);
}

}  // namespace

const Node& Node::missing() {
    static const Node node;
    return node;
}

const Node& Node::operator[](std::string_view name) const {
    if (kind != Kind::Object) {
        return missing();
    }
    // File order decides: with a repeated key, the first member is found and the later ones are
    // reached only through `children`.
    for (const Node& child : children) {
        if (child.key == name) {
            return child;
        }
    }
    return missing();
}

// Reads the text by recursive descent while the YamlTree constructor runs. build() takes the outer
// events, value() fills one node, and list() and object() call value() again for what they hold. A
// false return means that the fault is already in the tree, so callers just unwind.
class YamlTree::Builder {
public:
    Builder(YamlTree& tree, std::string_view text) : tree_(tree) {
        if (yaml_parser_initialize(&parser_) == 0) {
            throw std::bad_alloc();
        }
        // libyaml reads from the caller's buffer, so `text` must outlive the builder. The finished
        // tree does not need it: its views point into the arena.
        yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    ~Builder() { yaml_parser_delete(&parser_); }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // The document's events, in libcamera's order: the stream and document
    // start, the root value, the document and stream end.
    void build() {
        Event event = next();
        // An empty event needs no message here or below, since next() has already recorded the
        // fault.
        if (!event || event->type != YAML_STREAM_START_EVENT) {
            return;
        }
        event = next();
        if (!event) {
            return;
        }
        // A text that is empty, or holds only spaces and comments, goes from the stream's start
        // straight to its end.
        if (event->type == YAML_STREAM_END_EVENT) {
            fail(event->start_mark, "the text holds no value", ReadFault::Kind::Empty);
            return;
        }
        if (event->type != YAML_DOCUMENT_START_EVENT) {
            return;
        }
        if (!value(next(), tree_.root_, 0)) {
            return;
        }
        event = next();
        if (!event) {
            return;
        }
        if (event->type != YAML_DOCUMENT_END_EVENT) {
            fail(event->start_mark, "text after the end of the document", ReadFault::Kind::SecondDocument);
            return;
        }
        event = next();
        // A second "---" after the first value brings another document start here instead of the
        // stream's end.
        if (event && event->type != YAML_STREAM_END_EVENT) {
            fail(event->start_mark, "a second document", ReadFault::Kind::SecondDocument);
        }
    }

private:
    // One step down from the top of the tree to the value being read.
    struct Hop {
        std::string_view key;  // a member's key, kept in the arena
        std::size_t index;     // a list's entry
        bool element;
    };

    // The next event, or nothing after a fault of libyaml's, which is recorded.
    Event next() {
        Event event;
        if (!event.parse(parser_)) {
            ReadFault fault;
            // The kind stays Syntax, the default. The context follows libyaml's problem, as in
            // "did not find expected ',' or ']' while parsing a flow sequence".
            fault.line = lineOf(parser_.problem_mark);
            fault.column = columnOf(parser_.problem_mark);
            fault.problem = parser_.problem != nullptr ? parser_.problem : "the text cannot be read";
            if (parser_.context != nullptr) {
                fault.problem += std::string(" ") + parser_.context;
            }
            tree_.fault_ = fault;
        }
        return event;
    }

    void fail(const yaml_mark_t& mark, std::string problem, ReadFault::Kind kind) {
        tree_.fault_ = ReadFault{lineOf(mark), columnOf(mark), std::move(problem), kind};
    }

    std::string_view keep(const unsigned char* data, std::size_t size) {
        std::vector<std::string>& arena = tree_.arena_;
        // A string is filled only within its reserved capacity, so append never reallocates and
        // earlier views stay valid. With a capacity of 65,536 and 65,530 bytes used, a text of 10
        // bytes starts a new string. When the vector itself grows, the strings are moved and keep
        // their heap buffers.
        if (arena.empty() || arena.back().capacity() - arena.back().size() < size) {
            arena.emplace_back();
            arena.back().reserve(size > kArenaChunk ? size : kArenaChunk);
        }
        std::string& chunk = arena.back();
        const std::size_t at = chunk.size();
        chunk.append(reinterpret_cast<const char*>(data), size);
        return std::string_view(chunk.data() + at, size);
    }

    // Reads the value that `event` starts into `node`. False after a fault.
    bool value(Event event, Node& node, std::size_t depth) {
        // Taking an empty event lets callers pass next() directly, as build() and object() do.
        if (!event) {
            return false;
        }
        node.line = lineOf(event->start_mark);
        node.column = columnOf(event->start_mark);
        switch (event->type) {
        case YAML_SCALAR_EVENT:
            node.kind = Node::Kind::Scalar;
            // Every style but plain counts as quoted, block scalars included, so messages can tell
            // 2 from "2" although both have the same `text`.
            node.written = event->data.scalar.style == YAML_PLAIN_SCALAR_STYLE ? Node::Written::Scalar
                                                                                : Node::Written::QuotedScalar;
            node.text = keep(event->data.scalar.value, event->data.scalar.length);
            return true;
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT:
            // The test comes before the descent because every level uses stack. The root has depth
            // 0, so containers at depths 0 to 1,999 are read and one at 2,000 is refused.
            if (depth >= kMaxDepth) {
                fail(event->start_mark, "nested deeper than " + std::to_string(kMaxDepth) + " lists and objects",
                     ReadFault::Kind::TooDeep);
                return false;
            }
            return event->type == YAML_SEQUENCE_START_EVENT ? list(node, depth) : object(node, depth);
        case YAML_ALIAS_EVENT:
            fail(event->start_mark, "an alias (*name), which libcamera cannot read", ReadFault::Kind::Alias);
            return false;
        default:
            fail(event->start_mark, "the text cannot be read", ReadFault::Kind::Syntax);
            return false;
        }
    }

    // The message takes its noun from `node.kind`, so callers set the kind first.
    bool tooLong(const yaml_mark_t& mark, Node& node) {
        fail(mark, "more than " + std::to_string(kMaxEntries) + " entries in one " +
                       (node.kind == Node::Kind::Object ? "object" : "list"),
             ReadFault::Kind::TooLong);
        return false;
    }

    bool list(Node& node, std::size_t depth) {
        // The kind stays Empty until an entry arrives, which is how `[]` ends up Empty with only
        // `written` telling it from a missing node.
        node.written = Node::Written::EmptyList;
        for (;;) {
            Event event = next();
            if (!event) {
                return false;
            }
            if (event->type == YAML_SEQUENCE_END_EVENT) {
                return true;
            }
            // Tested after the end event and before the append: a list of exactly 1,999 entries is
            // read, and the start of the 2,000th is the fault.
            if (node.children.size() == kMaxEntries) {
                node.kind = Node::Kind::List;
                return tooLong(event->start_mark, node);
            }
            node.kind = Node::Kind::List;
            node.written = Node::Written::List;
            node.children.emplace_back();
            // The hop is pushed before the value is read, so that a repeated key further down
            // finds its whole path in `hops_`.
            hops_.push_back({{}, node.children.size() - 1, true});
            // The reference to the last child holds during the call, since the nested reads append
            // to that child's own lists and not to this one.
            const bool read = value(std::move(event), node.children.back(), depth + 1);
            hops_.pop_back();
            if (!read) {
                return false;
            }
        }
    }

    bool object(Node& node, std::size_t depth) {
        node.written = Node::Written::EmptyObject;
        std::unordered_map<std::string_view, std::size_t> index;  // key -> first member, for large objects
        for (;;) {
            Event key = next();
            if (!key) {
                return false;
            }
            if (key->type == YAML_MAPPING_END_EVENT) {
                return true;
            }
            if (node.children.size() == kMaxEntries) {
                node.kind = Node::Kind::Object;
                return tooLong(key->start_mark, node);
            }
            // The test is on the event's type, so a list, an object or an alias used as a key ends
            // here.
            if (key->type != YAML_SCALAR_EVENT) {
                fail(key->start_mark, "a key that is not text", ReadFault::Kind::KeyNotScalar);
                return false;
            }
            node.kind = Node::Kind::Object;
            node.written = Node::Written::Object;
            const std::string_view name = keep(key->data.scalar.value, key->data.scalar.length);
            const Node* first = findKey(node, index, name);
            // The line is copied now because emplace_back may move the children, after which
            // `first` must not be read through.
            const std::uint32_t firstLine = first != nullptr ? first->keyLine : 0;
            node.children.emplace_back();
            Node& member = node.children.back();
            member.key = name;
            member.keyLine = lineOf(key->start_mark);
            member.keyColumn = columnOf(key->start_mark);
            hops_.push_back({name, 0, false});
            // A repeated key does not stop the reading: it is recorded, and the member stays in
            // `children` beside the first. Its own hop is already pushed, so the path ends at the
            // repeated member.
            if (first != nullptr) {
                repeated(firstLine, member);
            }
            const bool read = value(next(), member, depth + 1);
            hops_.pop_back();
            if (!read) {
                return false;
            }
        }
    }

    // The member named `name` that the object has already, or nullptr; it
    // records `name` as the next member.
    static const Node* findKey(const Node& node, std::unordered_map<std::string_view, std::size_t>& index,
                               std::string_view name) {
        const std::size_t count = node.children.size();
        // With fewer than 16 members a scan is enough, and the index stays empty.
        if (count < kLinearKeySearch) {
            for (const Node& child : node.children) {
                if (child.key == name) {
                    return &child;
                }
            }
            return nullptr;
        }
        // The first call with 16 members enters them all. emplace keeps an existing entry, so a
        // key already repeated among them still leads to its first member.
        if (index.empty()) {
            for (std::size_t i = 0; i < count; ++i) {
                index.emplace(node.children[i].key, i);
            }
        }
        // `count` is the place the new member takes, as object() appends it right after this call.
        // After k0 to k15, a second k3 is not inserted, and the entry found gives index 3.
        const auto found = index.emplace(name, count);
        return found.second ? nullptr : &node.children[found.first->second];
    }

    // The member being read repeats a key: its path is made of the steps
    // down to it, which only a repeated key needs.
    void repeated(std::uint32_t firstLine, const Node& member) {
        // Counted before the limit is tested, so that repeatedKeyCount() includes the ones not
        // kept.
        ++tree_.repeatedCount_;
        if (tree_.repeated_.size() < kKeptRepeatedKeys) {
            Path path;
            // For the second "a" in {"x": [{"a": 1, "a": 2}]} the hops are member x, element 0,
            // member a.
            for (const Hop& hop : hops_) {
                path = hop.element ? path.element(hop.index) : path.member(hop.key);
            }
            tree_.repeated_.push_back({path, member.key, firstLine, member.keyLine, member.keyColumn});
        }
    }

    YamlTree& tree_;
    // The steps from the root to the value being read; each push in list() and object() is matched
    // by a pop, also after a fault.
    std::vector<Hop> hops_;
    yaml_parser_t parser_{};
};

YamlTree::YamlTree(std::string_view text) {
    Builder(*this, text).build();
    if (fault_) {
        // The part read before the fault is dropped, so root() is the missing node. The repeated
        // keys met until then stay, and their views remain valid because the arena is kept.
        root_ = Node();
    }
}

}  // namespace tessaly
