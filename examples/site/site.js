// *title*: small helpers for the generated pages.
// Built on **@datetime**((**gendate**|yyyy-mm-dd)); variables in this file are replaced when it is copied.
(function () {
  "use strict";

  // Marks the menu entry of the current page for assistive technology.
  var here = location.pathname.split("/").pop() || "index.html";
  document.querySelectorAll("#SiteMenu a.menu").forEach(function (link) {
    if (link.getAttribute("href") === here) link.setAttribute("aria-current", "page");
  });

  // On narrow screens the menu folds away behind a button.
  var toggle = document.querySelector(".menu-toggle");
  var menu = document.getElementById("SiteMenu");
  if (toggle && menu) {
    toggle.addEventListener("click", function () {
      var open = menu.classList.toggle("open");
      toggle.setAttribute("aria-expanded", open ? "true" : "false");
    });
  }
})();
