// The page's style and script. The script finds a diskette by the DOS name pattern of
// `tvl find`, whose script (dos::kNamePatternScript) the page holds before this one.
#include "index/page_assets.hpp"

namespace tvl::index {

// Copied unchanged into the page's style element, so its selectors must agree with the markup of
// DisketteElement and AppendTree: .t is the tree, .c the comments, .bad a status other than ok;
// li.hit is set by the script. In the tree, pre-wrap keeps the tabs between size, date and name,
// which would otherwise shrink to blanks, and tab-size lines them up. content-visibility lets the
// browser pass over diskettes out of view, with 420px standing in for a height not yet known; this
// keeps long pages quick. .t clears the float of the label pictures.
const char* const kPageStyle = R"css(
body{font:15px/1.4 system-ui,sans-serif;margin:0;background:#f3f0e8;color:#222}
header{position:sticky;top:0;z-index:1;display:flex;flex-wrap:wrap;gap:.4em 1.2em;
align-items:center;padding:.6em 1em;background:#23395b;color:#fff}
h1{font-size:1.2em;margin:0}
#q{font:inherit;padding:.25em .5em;width:30em;max-width:80vw}
#count{margin:0}
main{display:grid;gap:1em;padding:1em}
article{background:#fff;border:1px solid #ccc;border-radius:6px;padding:.8em 1em;
content-visibility:auto;contain-intrinsic-size:auto 420px}
h2{font-size:1.1em;margin:0 0 .3em}
h2 b{font-size:.75em;font-weight:normal;background:#a33;color:#fff;border-radius:3px;
padding:0 .4em;margin-left:.6em}
article img{float:left;max-width:100%;height:auto;border:1px solid #ddd;margin:0 1.2em .6em 0}
.t{clear:both}
.c{list-style:none;margin:.3em 0;padding:0;font-style:italic}
.bad{color:#a00;margin:.3em 0}
dl{display:grid;grid-template-columns:max-content 1fr;gap:0 1em;margin:.3em 0;font-size:.9em}
dt{color:#666}
dd{margin:0;overflow-wrap:anywhere}
.t ul{list-style:none;margin:0;padding-left:1.3em;white-space:pre-wrap;tab-size:8;
font:.9em/1.35 ui-monospace,"DejaVu Sans Mono",monospace}
.t>ul{padding-left:.4em}
li.hit{background:#ffe066}
)css";

// Needs dosFold and dosNamePattern from the script before it, and build must run before filter.
// Names lie in one text, with starts holding where each begins: GOLF.EXE and README.TXT begin at 0
// and 9. For *.TXT the needle is ".TXT", found at 15; nameAt gives the second name, and the full
// pattern then tests it alone. The search resumes at the next name, so none is tested twice. mark
// holds the round of an item's last hit, so a file matching by both long and DOS name counts once.
// With 1,001 items matched, diskettes are filtered but nothing is marked.
const char* const kPageScript = R"js(
(function () {
  "use strict";
  var form = document.getElementById("search"), box = document.getElementById("q");
  var count = document.getElementById("count");
  var disks = document.querySelectorAll("article[data-image]");
  var noun = disks.length === 1 ? " diskette" : " diskettes";
  // Every file's name, folded, in one text with a line break after each (a long-named file's
  // DOS name too): a query looks for its text once in the whole, not once in each name.
  var names = "", starts = null, itemOf = null;
  var items = [], ownerOf = [], texts = [];  // the tree's items, their diskettes; headings
  var mark = null, marked = null, hits = [], ours = [], shown = null, current = null, round = 0;
  var kMarkedAtMost = 1000;

  function grouped(n) { return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ","); }

  // Read once from the page itself: each diskette's heading and comments, and each item of its
  // tree, a file's name the text after its last tab, a folder's its summary.
  function build() {
    var started = performance.now(), parts = [], at = 0, from = [], item = [];
    function add(text, index) { from.push(at); item.push(index); parts.push(text); at += text.length + 1; }
    for (var i = 0; i < disks.length; i++) {
      var own = [];
      for (var part = disks[i].firstElementChild; part !== null; part = part.nextElementSibling) {
        if (part.tagName === "H2") {
          if (part.firstChild !== null && part.firstChild.nodeType === 3)
            own.push(dosFold(part.firstChild.nodeValue));
        } else if (part.className === "c") {
          for (var c = part.firstElementChild; c !== null; c = c.nextElementSibling)
            own.push(dosFold(c.textContent));
        } else if (part.className === "t") {
          var found = part.getElementsByTagName("li");
          for (var k = 0; k < found.length; k++) {
            var li = found[k], last = li.lastChild, name;
            if (last === null) continue;
            if (last.nodeType === 3) name = last.nodeValue.slice(last.nodeValue.lastIndexOf("\t") + 1);
            else if (last.tagName === "DETAILS" && last.firstChild !== null)
              name = last.firstChild.textContent.replace(/\/$/, "");
            else continue;
            add(dosFold(name), items.length);
            if (li.hasAttribute("title")) add(dosFold(li.getAttribute("title")), items.length);
            items.push(li);
            ownerOf.push(i);
          }
        }
      }
      texts.push(own);
    }
    names = parts.join("\n") + "\n";
    starts = Int32Array.from(from);
    itemOf = Int32Array.from(item);
    mark = new Uint32Array(items.length);
    marked = new Uint8Array(items.length);
    shown = new Uint8Array(disks.length).fill(1);
    count.setAttribute("data-index-ms", (performance.now() - started).toFixed(1));
  }

  // The text every name that matches holds: the longest run of the query without a wildcard
  // (the ".*" that also lets a bare name match left out); null when there is none.
  function needle(folded) {
    if (!/[*?]/.test(folded)) return folded === "" ? null : folded;
    var runs = (folded.slice(-2) === ".*" ? folded.slice(0, -2) : folded).split(/[*?]/), best = "";
    for (var r = 0; r < runs.length; r++) if (runs[r].length > best.length) best = runs[r];
    return best === "" ? null : best;
  }
  // The name whose text holds the place `at` of `names`.
  function nameAt(at) {
    var low = 0, high = starts.length - 1;
    while (low < high) {
      var middle = (low + high + 1) >> 1;
      if (starts[middle] <= at) low = middle; else high = middle - 1;
    }
    return low;
  }
  function hit(index, show) {
    var item = itemOf[index];
    if (mark[item] === round) return;
    mark[item] = round;
    hits.push(item);
    show[ownerOf[item]] = 1;
  }

  // Only what changes is written: the items marked, the folders opened, the diskettes hidden.
  function filter(query, started) {
    if (started === undefined) started = performance.now();
    current = query;
    round++;
    var before = hits, show = new Uint8Array(disks.length), total = 0, i, n;
    hits = [];
    if (query === "") {
      show.fill(1);
    } else {
      var test = dosNamePattern(query), text = needle(dosFold(query));
      for (i = 0; i < texts.length; i++)
        for (var t = 0; t < texts[i].length; t++) if (test(texts[i][t])) { show[i] = 1; break; }
      if (text === null) {
        for (n = 0; n < starts.length; n++) {
          var end = n + 1 < starts.length ? starts[n + 1] - 1 : names.length - 1;
          if (test(names.slice(starts[n], end))) hit(n, show);
        }
      } else {
        for (var at = names.indexOf(text); at >= 0;) {
          n = nameAt(at);
          var next = n + 1 < starts.length ? starts[n + 1] : names.length;
          if (at + text.length < next && test(names.slice(starts[n], next - 1))) hit(n, show);
          at = names.indexOf(text, next);
        }
      }
    }
    // A query that names more files than a reader can look through, as its first letter or a
    // bare "*" does, shows the diskettes that hold them but marks none and opens no folder:
    // marking and unfolding tens of thousands of files holds the page for a second or more on
    // each key typed.
    var matched = hits.length, marking = matched <= kMarkedAtMost;
    if (!marking) hits = [];
    for (i = 0; i < before.length; i++) {
      if (!marking || mark[before[i]] !== round) { items[before[i]].classList.remove("hit"); marked[before[i]] = 0; }
    }
    // The folders around each marked item are opened; those the search opened before and
    // wants no more are closed again, and those the reader opened are left as they are.
    var stay = [];
    for (i = 0; i < hits.length; i++) {
      var li = items[hits[i]];
      if (marked[hits[i]] === 0) { li.classList.add("hit"); marked[hits[i]] = 1; }
      for (var up = li.parentElement; up !== null && up.tagName !== "ARTICLE"; up = up.parentElement) {
        if (up.tagName !== "DETAILS") continue;
        if (up.searched === round) break;  // this folder and those around it are done
        up.searched = round;
        if (!up.open) { up.open = true; up.opened = true; }
        if (up.opened === true) stay.push(up);
      }
    }
    for (i = 0; i < ours.length; i++) {
      if (ours[i].searched !== round) { ours[i].open = false; ours[i].opened = false; }
    }
    ours = stay;
    for (i = 0; i < disks.length; i++) {
      if (show[i] !== shown[i]) disks[i].hidden = show[i] === 0;
      total += show[i];
    }
    shown = show;
    count.textContent = query === "" ? grouped(disks.length) + noun
                                     : grouped(total) + " of " + grouped(disks.length) + noun +
                                       (marking ? "" : "; " + grouped(matched) +
                                                       " names match, too many to mark");
    count.setAttribute("data-filter-ms", (performance.now() - started).toFixed(1));
    // The time until the filtered page has been drawn, as the user sees it.
    requestAnimationFrame(function () {
      setTimeout(function () {
        count.setAttribute("data-frame-ms", (performance.now() - started).toFixed(1));
      }, 0);
    });
  }
  function queryOfFragment() {
    var fragment = location.hash;
    if (fragment.indexOf("#q=") !== 0) return "";
    var text = fragment.slice(3).replace(/\+/g, " ");
    try { return decodeURIComponent(text); } catch (e) { return text; }
  }
  function keepInFragment(query) {
    var fragment = query === "" ? "" : "#q=" + encodeURIComponent(query);
    try {
      history.replaceState(null, "", fragment === "" ? location.pathname + location.search
                                                     : fragment);
    } catch (e) {
      location.replace(fragment === "" ? "#" : fragment);
    }
  }

  form.hidden = false;
  form.addEventListener("submit", function (event) { event.preventDefault(); });
  box.addEventListener("input", function (event) {
    keepInFragment(box.value);
    filter(box.value, event.timeStamp);
  });
  window.addEventListener("hashchange", function () {
    var query = queryOfFragment();
    if (query === current) return;
    box.value = query;
    filter(query);
  });
  document.addEventListener("keydown", function (event) {
    if (event.key !== "/" || event.ctrlKey || event.metaKey || event.altKey) return;
    var active = document.activeElement;
    if (active !== null && (active.tagName === "INPUT" || active.tagName === "TEXTAREA" ||
                            active.isContentEditable)) return;
    event.preventDefault();
    box.focus();
    box.select();
  });
  build();
  var first = queryOfFragment();
  if (first !== "") { box.value = first; filter(first); }
})();
)js";

}  // namespace tvl::index
