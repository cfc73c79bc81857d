// The live page as one text. The script keeps the chart's points itself: one per new
// reading (by its sequence number), for 2 minutes, a gap for an overload, a fresh
// start when the unit or mode changes. The reading on show is asked for at the start
// until it comes (the stream brings only the readings after it); the stream's state
// events say "no data" at once. A stream that fails falls back to asking; a closed
// one is tried again after 2 s. One failed request is not yet "no data": a busy
// browser may open its connection and send the request later than the server's
// 100 ms, and get the silent client's 404; three in a row (1.5 s) are.
#include "web/live_page.h"

#include "web/reading_page.h"

namespace dialwise {
namespace {

constexpr char kStyle[] = R"(<style>
@font-face{font-family:'unit';src:url('/unit.ttf') format('truetype');}
html,body{margin:0;height:100%;background:#000;color:#0f0;font-family:sans-serif;overflow:hidden}
body.clear{background:transparent}
#meter{display:flex;flex-direction:column;justify-content:center;box-sizing:border-box;height:100%;padding:2vh 4vw}
.row{display:flex;align-items:flex-start;justify-content:center}
.digits{font-family:'unit',monospace;white-space:pre;line-height:1}
#v1{font-size:min(22vw,38vh)}
#v2{font-size:min(9vw,15vh)}
.units{display:flex;flex-direction:column;margin-left:2vw;line-height:1.1}
#u1{font-size:min(7vw,11vh)}#m1{font-size:min(4vw,6vh)}
#u2{font-size:min(4vw,6vh)}#m2{font-size:min(3vw,4vh)}
#chart{width:100%;height:24vh;margin-top:2vh}
#state{position:absolute;top:1vh;left:2vw;font-size:min(4vw,5vh);color:#ff5}
body.stale #meter{opacity:.33}
</style>)";

constexpr char kBody[] = R"(<div id='state'></div><div id='meter'>
<div class='row'><span id='v2' class='digits'></span><span class='units'><span id='u2'></span><span id='m2'></span></span></div>
<div class='row'><span id='v1' class='digits'></span><span class='units'><span id='u1'></span><span id='m1'></span></span></div>
<canvas id='chart'></canvas></div>)";

// The script: about forty lines, no library.
constexpr char kScript[] = R"(<script>
(function(){
var SPAN=120000,points=[],last=-1,run='',misses=0,timer=null;
function $(id){return document.getElementById(id);}
function shown(t){return t.charAt(0)=='+'?' '+t.slice(1):t;}
function put(n,d){$('v'+n).textContent=d?shown(d.text):'';$('u'+n).textContent=d?d.prefix+d.unit:'';$('m'+n).textContent=d?d.mode:'';}
function nodata(yes){document.body.classList.toggle('stale',yes);$('state').textContent=yes?'no data':'';}
function draw(){
 var c=$('chart'),r=window.devicePixelRatio||1,w=c.clientWidth*r,h=c.clientHeight*r,g=c.getContext('2d');
 c.width=w;c.height=h;g.clearRect(0,0,w,h);g.strokeStyle='#333';g.lineWidth=1;
 for(var i=0;i<=4;i++){var y=Math.round(i*(h-1)/4)+.5;g.beginPath();g.moveTo(0,y);g.lineTo(w,y);g.stroke();}
 for(i=0;i<=6;i++){var x=Math.round(i*(w-1)/6)+.5;g.beginPath();g.moveTo(x,0);g.lineTo(x,h);g.stroke();}
 var now=Date.now(),lo=Infinity,hi=-Infinity;
 points=points.filter(function(p){return now-p.t<=SPAN;});
 points.forEach(function(p){if(p.v!==null){lo=Math.min(lo,p.v);hi=Math.max(hi,p.v);}});
 if(lo>hi)return;if(lo==hi){lo-=Math.abs(lo)*.001||1e-9;hi+=Math.abs(hi)*.001||1e-9;}
 var from=Math.max(now-SPAN,points.length?points[0].t:now),open=false;
 g.strokeStyle='#5f5';g.lineWidth=2*r;g.beginPath();
 points.forEach(function(p){
  if(p.v===null){open=false;return;}
  var x=(p.t-from)/Math.max(1,now-from)*(w-1),y=(hi-p.v)/(hi-lo)*(h-1);
  if(open)g.lineTo(x,y);else g.moveTo(x,y);open=true;});
 g.stroke();}
function gone(state){return state=='stale'||state=='link_lost';}
function take(d){
 misses=0;put(1,d.primary);put(2,d.secondary);nodata(gone(d.state)||d.stale);
 var p=d.primary,key=p?p.unit+'|'+p.mode:'';
 if(key!=run){points=[];run=key;}
 if(p&&d.sequence!=last){points.push({t:Date.now(),v:p.overload?null:p.value});last=d.sequence;}
 draw();}
function ask(){
 fetch('/reading.json',{cache:'no-store'}).then(function(r){return r.json();}).then(take)
 .catch(function(){if(++misses>=3)nodata(true);draw();});}
function poll(){if(!timer){ask();timer=setInterval(ask,500);}}
function unpoll(){if(timer){clearInterval(timer);timer=null;}}
function stream(){
 if(!window.EventSource){poll();return;}
 var es=new EventSource('/events');
 es.onopen=function(){unpoll();misses=0;};
 es.onmessage=function(e){take(JSON.parse(e.data));};
 es.addEventListener('state',function(e){nodata(gone(JSON.parse(e.data).state));draw();});
 es.onerror=function(){poll();if(es.readyState==2)setTimeout(stream,2000);};}
function first(){
 fetch('/reading.json',{cache:'no-store'}).then(function(r){return r.json();}).then(function(d){if(last<0)take(d);})
 .catch(function(){if(last<0)setTimeout(first,500);});}
first();stream();setInterval(draw,1000);
})();
</script>)";

}  // namespace

std::string live_page(const std::string& program_name, bool transparent) {
  std::string page = "<!DOCTYPE html><html><head><meta charset='utf-8'><title>";
  page += escape_html(program_name) + " live</title>";
  page += "<meta name='viewport' content='width=device-width, initial-scale=1'>";
  page += kStyle;
  page += "</head><body";
  if (transparent) page += " class='clear'";
  page += ">";
  page += kBody;
  page += kScript;
  page += "</body></html>";
  return page;
}

}  // namespace dialwise
